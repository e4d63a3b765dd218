# Types of the extension module slu._slu.
from typing import Any, Dict, List, Optional, Sequence, Union

MAX_ANALYSES: int

class Slot:
    name: str
    is_number: bool
    value: Optional[str]  # a list's item value; None for a number
    number: Optional[int]  # a number said; None for a list, or words that say none
    words: List[str]
    def to_dict(self) -> Dict[str, Any]: ...

class Action:
    text: str
    code: int
    words: List[str]
    kind: str  # section_start, section_end, sequence, keyword, end_of_sequence, end_of_section, close, unknown
    section: Optional[int]
    sequence: Optional[int]
    keyword: Optional[int]
    name: str
    content: str
    slots: List[Slot]
    def to_dict(self) -> Dict[str, Any]: ...

class Analysis:
    cost: float
    actions: List[Action]
    def to_dict(self) -> Dict[str, Any]: ...

class Understanding:
    analyses: List[Analysis]
    words: List[str]
    asked: int
    budget_reached: bool
    error: str
    def to_dict(self) -> Dict[str, Any]: ...

class Understander:
    @staticmethod
    def load(prefix: str, normalize: bool = ...) -> Understander: ...
    @staticmethod
    def load_files(word: str, action: str, model: str, clean: str,
                   normalize: bool = ...) -> Understander: ...
    def understand(self, text: Union[str, Sequence[str]], nbest: int = ...,
                   context: str = ...) -> Understanding: ...
    @property
    def warnings(self) -> List[str]: ...

def build(grammar: str, prefix: str, normalize: bool = ...) -> Understander: ...
def compile(grammar_text: str, normalize: bool = ...) -> Understander: ...

class Finding:
    line: int
    severity: str  # error, warning, note
    kind: str  # unreachable, not_understood, ambiguous, overlap, compile, markup
    message: str
    action: str
    phrase: str
    got: List[str]
    rival: List[str]
    cost: float
    form: str
    words: List[str]
    other_words: List[str]
    other_line: int
    same_action: bool
    rule: str
    def to_dict(self) -> Dict[str, Any]: ...

class ActionPhrase:
    line: int
    action: str
    phrase: str

class SectionReport:
    number: int
    id: str
    line: int
    phrases: List[ActionPhrase]
    findings: List[Finding]

class CheckReport:
    grammar: str
    findings: List[Finding]
    sections: List[SectionReport]
    actions: int
    errors: int
    warnings: int
    notes: int
    same_action_overlaps: int
    def status(self, strict: bool = ...) -> int: ...
    def to_json(self, phrases: bool = ..., strict: bool = ...) -> str: ...
    def to_dict(self, phrases: bool = ..., strict: bool = ...) -> Dict[str, Any]: ...

def check(grammar: str, all_overlaps: bool = ...) -> CheckReport: ...
