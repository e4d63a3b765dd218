"""The type stubs that come with the package name what the module has:
every class with its public attributes and methods, every function."""

import ast
from pathlib import Path

import slu
from slu import _slu


def test_stubs_name_the_module():
    stubs = ast.parse((Path(slu.__file__).parent / "_slu.pyi").read_text(encoding="utf-8"))
    stubbed = set()
    for node in stubs.body:
        if isinstance(node, ast.ClassDef):
            stubbed.add(node.name)
            names = {item.target.id if isinstance(item, ast.AnnAssign) else item.name
                     for item in node.body if isinstance(item, (ast.AnnAssign, ast.FunctionDef))}
            public = {name for name in dir(getattr(_slu, node.name)) if not name.startswith("_")}
            assert names == public, node.name
        elif isinstance(node, ast.FunctionDef):
            stubbed.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            stubbed.add(node.target.id)
    assert stubbed == {name for name in dir(_slu) if not name.startswith("_")}
    assert (Path(slu.__file__).parent / "py.typed").exists()
    assert set(slu.__all__) == stubbed | {"Error"}
