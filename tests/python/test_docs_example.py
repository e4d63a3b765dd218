"""docs/python.md shows the dialogue loop that its runnable example runs:
the code of examples/python/dialogue_loop.py after its docstring."""

import re

from conftest import EXAMPLES


def test_the_page_shows_the_example_file():
    page = (EXAMPLES.parent / "docs" / "python.md").read_text(encoding="utf-8")
    (shown,) = re.findall(r"```python\n(.*?)```", page, re.S)
    code = (EXAMPLES / "python" / "dialogue_loop.py").read_text(encoding="utf-8")
    assert code.endswith("\n" + shown)
