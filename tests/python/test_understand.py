"""slu.Understander against slu_understand: the same analyses for every
example utterance, with n best, a context and normalisation; words given as
a list; the objects' fields and their to_dict()."""

import json
from pathlib import Path

import pytest

import slu
from conftest import EXAMPLE_NAMES, EXAMPLES, run_program, understand_program, utterances

# (name, load with normalize, understand() keywords, slu_understand options)
SETTINGS = [
    ("best", False, {}, []),
    ("nbest", False, {"nbest": 4}, ["--nbest", "4"]),
    ("context", False, {"context": "hello good morning"}, ["--context", "hello good morning"]),
    ("normalize", True, {"nbest": 2}, ["--normalize", "--nbest", "2"]),
]


def without_line(record):
    return {key: value for key, value in record.items() if key not in ("line", "text")}


@pytest.mark.parametrize("name", EXAMPLE_NAMES)
@pytest.mark.parametrize("setting", SETTINGS, ids=[s[0] for s in SETTINGS])
def test_same_analyses_as_slu_understand(models, name, setting):
    _, normalize, keywords, options = setting
    lines = utterances(name) + ["", "Hello,  A Margherita!", "zzz unknown words"]
    understander = slu.Understander.load(models[name], normalize=normalize)
    expected = understand_program(models[name], lines, *options)
    got = [understander.understand(line, **keywords).to_dict() for line in lines]
    assert got == [without_line(record) for record in expected]


def test_words_list_is_the_line_split(models):
    understander = slu.Understander.load(models["pizzeria"])
    for line in utterances("pizzeria"):
        by_words = understander.understand(line.split(), nbest=3)
        assert by_words.to_dict() == understander.understand(line, nbest=3).to_dict()
        assert by_words.words == line.split()
    # Empty words are no words; no word is no analysis.
    assert understander.understand(["", "hello", ""]).words == ["hello"]
    assert understander.understand([]).analyses == []


def test_load_files_is_load(models):
    prefix = models["coffee_shop"]
    by_files = slu.Understander.load_files(f"{prefix}_dico_word.txt", f"{prefix}_dico_action.txt",
                                           f"{prefix}_model.fst", f"{prefix}_clean.fst")
    line = "good morning a caffe latte and an espresso nothing else"
    assert by_files.understand(line).to_dict() == slu.Understander.load(prefix).understand(line).to_dict()


def test_fields_of_an_understanding(models):
    understander = slu.Understander.load(models["smart_home"])
    understanding = understander.understand("hey house dim the kitchen lights to twenty-five percent",
                                            nbest=3)
    assert understanding.error == "" and not understanding.budget_reached
    assert understanding.asked == 3
    costs = [analysis.cost for analysis in understanding.analyses]
    assert costs == sorted(costs) and 1 < len(costs) <= 3
    best = understanding.analyses[0]
    kinds = [action.kind for action in best.actions]
    assert kinds == ["section_start", "keyword"]
    start, dim = best.actions
    assert (start.section, start.sequence, start.keyword) == (1, None, None)
    assert (start.name, start.content, start.words) == ("lights", "hey house", ["hey", "house"])
    assert (dim.section, dim.sequence, dim.name) == (1, 1, "dim")
    assert dim.text.startswith('action(1,1,') and dim.code > 0
    # A list's item has its value; a number, the integer said.
    assert [(slot.name, slot.value) for slot in dim.slots] == [("room", "kitchen"), ("number", None)]
    room, number = dim.slots
    assert (room.is_number, room.number, room.words) == (False, None, ["kitchen"])
    assert (number.is_number, number.number, number.words) == (True, 25, ["twenty-five"])
    # Every object's to_dict() is its part of the whole.
    whole = understanding.to_dict()
    assert best.to_dict() == whole["analyses"][0]
    assert dim.to_dict() == whole["analyses"][0]["actions"][1]
    assert number.to_dict() == {"name": "number", "value": 25, "words": ["twenty-five"]}
    assert repr(number) == "Slot(name='number', number=25, words=['twenty-five'])"
    assert repr(understanding).startswith("Understanding(analyses=[Analysis(cost=")
    assert "Action(kind='keyword', name='dim', words=['dim', 'the', 'kitchen'" in repr(understanding)


@pytest.mark.parametrize("nbest", [0, -1, 1001])
def test_nbest_out_of_range(models, nbest):
    understander = slu.Understander.load(models["pizzeria"])
    with pytest.raises(ValueError, match="nbest"):
        understander.understand("hello", nbest=nbest)


def test_bytes_are_refused(models):
    understander = slu.Understander.load(models["pizzeria"])
    with pytest.raises(TypeError):
        understander.understand(b"hello")


def test_compile_is_build(models):
    """A grammar's text compiled in memory understands as its built models,
    and leaves no file behind."""
    understander = slu.compile((EXAMPLES / "smart_home.xml").read_text(encoding="utf-8"))
    built = slu.Understander.load(models["smart_home"])
    for line in utterances("smart_home"):
        assert understander.understand(line, nbest=2).to_dict() == built.understand(line, nbest=2).to_dict()


def test_compile_removes_its_folder(tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    understander = slu.compile((EXAMPLES / "pizzeria.xml").read_text(encoding="utf-8"))
    with pytest.raises(slu.Error):
        slu.compile("<section id=\"1\">\n")
    assert list(tmp_path.iterdir()) == []
    assert understander.understand("hello a margherita").analyses[0].actions[1].name == "pizza"


def test_normalize_and_its_warnings(tmp_path):
    """A table with words that normalise alike: the load's warnings are
    slu_understand's, and transcripts written by people are understood as
    the program understands them."""
    grammar = Path(__file__).parents[1] / "understand" / "fixture" / "normalize.xml"
    prefix = str(tmp_path / "normalize")
    understander = slu.build(str(grammar), prefix, normalize=True)
    lines = ["BONJOUR, je voudrais un billet !", "Could you INCREASE the heating?",
             "I\u2019d like the lights off\u2026", "\u00abc'est tout\u00bb au revoir"]
    run = run_program("slu_understand", "--model", prefix, "--normalize", "--nbest", "2",
                      input_text="".join(line + "\n" for line in lines))
    assert [understander.understand(line, nbest=2).to_dict() for line in lines] == \
        [without_line(json.loads(record)) for record in run.stdout.splitlines()]
    warning = "slu_understand: warning: "
    assert understander.warnings == [line[len(warning):] for line in run.stderr.splitlines()]
    assert len(understander.warnings) == 1 and '"Bonjour" and "bonjour"' in understander.warnings[0]
    assert slu.Understander.load(prefix).warnings == []


def test_limits_as_slu_understand(models):
    """The work budget and the word limit: the same answer as the program,
    with budget_reached and asked, or the error."""
    prefix = models["pizzeria"]
    understander = slu.Understander.load(prefix)
    cases = [  # (line, nbest, budget_reached, error)
        (" ".join(["hello a margherita and a lemonade"] * 400), 1000, True, ""),
        (" ".join(["a"] * 60000), 1, False, "more than 59999 words"),
    ]
    for line, nbest, budget_reached, error in cases:
        understanding = understander.understand(line, nbest=nbest)
        assert (understanding.budget_reached, understanding.error) == (budget_reached, error)
        assert understanding.asked == nbest
        (expected,) = understand_program(prefix, [line], "--nbest", str(nbest))
        assert understanding.to_dict() == without_line(expected)
