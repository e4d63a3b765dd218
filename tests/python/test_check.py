"""slu.check against slu_check --json: the same report, as objects and as
JSON, for clean grammars and grammars with errors, warnings and notes."""

import json

import pytest

import slu
from conftest import EXAMPLE_NAMES, EXAMPLES, run_program

SECTION = '<section id="1" action_start="hi" start="hello" action_end="bye" end="goodbye">\n'
GRAMMARS = {
    # An overlap (a warning) and two keywords of one action (a note with
    # all_overlaps).
    "overlap": SECTION + '<sequence ordre="variable">\n<keyword action="switch">on</keyword>\n'
    '<keyword action="lights">turn on the lights</keyword>\n'
    '<keyword action="lights">lights on</keyword>\n'
    '<keyword action="lights">the lights on</keyword>\n'
    '<keyword action="#end">that is all</keyword>\n</sequence>\n</section>\n',
    # An unreachable keyword (an error).
    "unreachable": SECTION + '<sequence ordre="variable">\n<keyword action="nothing"></keyword>\n'
    '<keyword action="#end">that is all</keyword>\n</sequence>\n</section>\n',
    # Refused by the compiler, with a markup warning.
    "refused": SECTION + '<sequence ordre="variable">\n<keyword action="pizza">a margherita\n'
    '</sequence>\n</section>\n',
}

# (slu.check keywords, to_json keywords, slu_check options)
VARIANTS = [
    ({}, {}, []),
    ({"all_overlaps": True}, {"phrases": True}, ["--all-overlaps", "--phrases"]),
    ({}, {"strict": True}, ["--strict"]),
]


def grammar_paths(tmp_path):
    paths = [str(EXAMPLES / f"{name}.xml") for name in EXAMPLE_NAMES]
    for name, text in GRAMMARS.items():
        (tmp_path / f"{name}.xml").write_text(text, encoding="utf-8")
        paths.append(str(tmp_path / f"{name}.xml"))
    return paths


@pytest.mark.parametrize("variant", VARIANTS, ids=["plain", "all_phrases", "strict"])
def test_same_report_as_slu_check(tmp_path, variant):
    check_keywords, json_keywords, options = variant
    for path in grammar_paths(tmp_path):
        run = run_program("slu_check", "--json", *options, path)
        report = slu.check(path, **check_keywords)
        assert report.to_json(**json_keywords) == run.stdout, path
        expected = json.loads(run.stdout)
        assert report.to_dict(**json_keywords) == expected
        assert report.status(**{k: v for k, v in json_keywords.items() if k == "strict"}) == \
            run.returncode == expected["status"]
        # The objects say what the JSON says.
        assert (report.grammar, report.actions, report.errors, report.warnings, report.notes,
                report.same_action_overlaps) == \
            tuple(expected[key] for key in ("grammar", "actions", "errors", "warnings", "notes",
                                            "same_action_overlaps"))
        assert [f.to_dict() for f in report.findings] == expected["findings"]
        for section, record in zip(report.sections, expected["sections"], strict=True):
            assert (section.number, section.id, section.line) == \
                (record["section"], record["id"], record["line"])
            assert [f.to_dict() for f in section.findings] == record["findings"]
            if "phrases" in record:
                assert [{"line": p.line, "action": p.action, "phrase": p.phrase}
                        for p in section.phrases] == record["phrases"]


def test_findings_as_objects(tmp_path):
    grammar_paths(tmp_path)
    overlap = slu.check(str(tmp_path / "overlap.xml"), all_overlaps=True)
    findings = overlap.sections[0].findings
    assert {(f.severity, f.kind) for f in findings} >= {("warning", "overlap"), ("note", "overlap")}
    part_of = next(f for f in findings if f.severity == "warning")
    assert (part_of.form, part_of.same_action) == ("part_of", False)
    assert {tuple(part_of.words), tuple(part_of.other_words)} == {("on",), ("turn", "on", "the", "lights")}
    assert part_of.other_line in (3, 4) and part_of.line in (3, 4)
    assert any(f.same_action for f in findings if f.severity == "note")

    unreachable = slu.check(str(tmp_path / "unreachable.xml"))
    (finding,) = unreachable.sections[0].findings
    assert (finding.line, finding.severity, finding.kind) == (3, "error", "unreachable")
    assert finding.action.startswith("action(1,1,0,") and finding.phrase == ""
    assert repr(finding).startswith("Finding(line=3, severity='error', kind='unreachable'")

    refused = slu.check(str(tmp_path / "refused.xml"))
    assert [(f.line, f.kind, f.rule) for f in refused.findings] == [(3, "compile", ""), (3, "markup", "split")]
    assert refused.sections == [] and refused.errors == 1 and refused.status() == 1
