"""Spoken language understanding with the SLU tool chain.

Load a model built by slu_compile and slu_make_model, or build one from a
grammar, then understand utterances::

    import slu
    understander = slu.Understander.load("out/pizzeria")
    understanding = understander.understand("hello a margherita please", nbest=2)
    for action in understanding.analyses[0].actions:
        print(action.kind, action.name, action.words)

Every failure raises slu.Error, whose str() is the programs' message.
Understander.understand() releases the GIL during the search: threads may
share one Understander.
"""

from typing import Optional


class Error(Exception):
    """A failure of the tool chain: the two parts of the programs' message
    ("can't open:" and the file name), and the grammar line the compiler
    names, if any."""

    def __init__(self, message: str, detail: str = "", line: Optional[int] = None):
        super().__init__(f"{message} {detail}" if detail else message)
        self.message = message
        self.detail = detail
        self.line = line


from ._slu import (  # noqa: E402  (Error first: the module raises it)
    MAX_ANALYSES,
    Action,
    ActionPhrase,
    Analysis,
    CheckReport,
    Finding,
    SectionReport,
    Slot,
    Understander,
    Understanding,
    build,
    check,
    compile,
)

__all__ = [
    "MAX_ANALYSES",
    "Action",
    "ActionPhrase",
    "Analysis",
    "CheckReport",
    "Error",
    "Finding",
    "SectionReport",
    "Slot",
    "Understander",
    "Understanding",
    "build",
    "check",
    "compile",
]
