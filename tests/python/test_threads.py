"""Several Python threads share one Understander (the search runs without
the GIL): each gets what one thread alone gets."""

from concurrent.futures import ThreadPoolExecutor

import slu
from conftest import EXAMPLE_NAMES, utterances


def test_threads_share_one_understander(models):
    for name in EXAMPLE_NAMES:
        understander = slu.Understander.load(models[name])
        lines = utterances(name)
        alone = [understander.understand(line, nbest=3).to_dict() for line in lines]

        def run(thread):
            # Each thread starts at another line, so that calls differ at any moment.
            order = [(i + thread) % len(lines) for i in range(len(lines))] * 5
            return [(i, understander.understand(lines[i], nbest=3).to_dict()) for i in order]

        with ThreadPoolExecutor(max_workers=8) as pool:
            for answers in pool.map(run, range(8)):
                assert len(answers) == 5 * len(lines)
                for i, answer in answers:
                    assert answer == alone[i], lines[i]

def test_threads_compile_and_check_one_at_a_time(tmp_path):
    text = """<section id="1" action_start="hi" start="hello" action_end="bye" end="goodbye">
<sequence ordre="variable">
<keyword action="pizza">a margherita</keyword>
<keyword action="#end">that is all</keyword>
</sequence>
</section>
"""
    (tmp_path / "g.xml").write_text(text, encoding="utf-8")

    def run(thread):
        if thread % 2:
            return slu.check(str(tmp_path / "g.xml")).to_json()
        return slu.compile(text).understand("hello a margherita").to_dict()

    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(run, range(8)))
    assert len(set(map(str, results[0::2]))) == 1 and len(set(results[1::2])) == 1
    assert results[0]["analyses"][0]["actions"][1]["name"] == "pizza"
