"""Failures raise slu.Error with the programs' message, and the grammar
line when the compiler names one."""

import pytest

import slu
from conftest import run_program

SECTION = '<section id="1" action_start="hi" start="hello" action_end="bye" end="goodbye">\n'

# (grammar text, line, message, detail): grammars the compiler refuses on a line.
REFUSED = [
    (SECTION + '<sequence ordre="variable">\n<keyword action="pizza>a margherita</keyword>\n'
     '</sequence>\n</section>\n',
     3, "bad format1:", '<keyword action="pizza>a margherita</keyword>'),
    ("<grammar>\n<section id=\"1\">\n</section>\n",
     2, "no action_start field in section: 1", ""),
    (SECTION + '<sequence ordre="variable">\n<keyword action="pizza">a margherita\n'
     '</sequence>\n</section>\n',
     3, "bad format3:", '<keyword action="pizza">a margherita'),
    (SECTION + '<sequence ordre="sideways">\n<keyword action="pizza">a margherita</keyword>\n'
     '</sequence>\n</section>\n',
     2, "wrong value for attribut ordre:", '<sequence ordre="sideways">'),
]


@pytest.mark.parametrize("grammar,line,message,detail", REFUSED, ids=["format1", "no_start",
                                                                       "format3", "ordre"])
def test_refused_grammar(tmp_path, grammar, line, message, detail):
    path = tmp_path / "refused.xml"
    path.write_text(grammar, encoding="utf-8")
    with pytest.raises(slu.Error) as compiled:
        slu.compile(grammar)
    with pytest.raises(slu.Error) as built:
        slu.build(str(path), str(tmp_path / "out" / "refused"))
    for error in (compiled.value, built.value):
        assert (error.message, error.detail, error.line) == (message, detail, line)
        assert str(error) == (f"{message} {detail}" if detail else message)
    # slu_check reports the same message on the same line.
    finding = slu.check(str(path)).findings[0]
    assert (finding.kind, finding.line, finding.message) == ("compile", line, str(compiled.value))
    # and slu_compile writes it after its frame.
    run = run_program("slu_compile", "-prefix", tmp_path / "p", input_text=grammar)
    assert run.returncode == 1
    assert str(compiled.value) in run.stderr


def test_missing_files(tmp_path):
    cases = [
        (lambda: slu.Understander.load(str(tmp_path / "none")), str(tmp_path / "none_dico_word.txt")),
        (lambda: slu.Understander.load_files("w.txt", "a.txt", "m.fst", "c.fst"), "w.txt"),
        (lambda: slu.build(str(tmp_path / "none.xml"), str(tmp_path / "p")), str(tmp_path / "none.xml")),
        (lambda: slu.check(str(tmp_path / "none.xml")), str(tmp_path / "none.xml")),
    ]
    for call, detail in cases:
        with pytest.raises(slu.Error) as raised:
            call()
        error = raised.value
        assert (error.message, error.detail, error.line) == ("can't open:", detail, None)
        assert str(error) == f"can't open: {detail}"
    assert issubclass(slu.Error, Exception)


def test_a_damaged_model(models, tmp_path):
    """A model file that is not one: the runner's message."""
    prefix = models["pizzeria"]
    (tmp_path / "model.fst").write_bytes(b"not a model")
    with pytest.raises(slu.Error) as raised:
        slu.Understander.load_files(f"{prefix}_dico_word.txt", f"{prefix}_dico_action.txt",
                                    str(tmp_path / "model.fst"), f"{prefix}_clean.fst")
    run = run_program("slu_understand", "-word", f"{prefix}_dico_word.txt",
                      "-action", f"{prefix}_dico_action.txt", "-fstmodel", tmp_path / "model.fst",
                      "-fstclean", f"{prefix}_clean.fst", input_text="")
    assert run.returncode == 1
    assert run.stderr.strip() == f"ERREUR : {raised.value}"
