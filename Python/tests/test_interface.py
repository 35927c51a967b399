"""The hand-written stub and the package agree: every public name is in both, and each function's
parameters are the same in the same order."""

import ast
import inspect
import pathlib

import pixmill

STUB = ast.parse((pathlib.Path(pixmill.__file__).parent / "__init__.pyi").read_text())


def stub_names():
    names = set()
    for node in STUB.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names


def test_stub_declares_exactly_the_public_names():
    assert stub_names() == set(pixmill.__all__)


def test_stub_parameters_are_the_functions():
    for node in STUB.body:
        if not isinstance(node, ast.FunctionDef):
            continue
        declared = [a.arg for a in node.args.posonlyargs + node.args.args + node.args.kwonlyargs]
        function = getattr(pixmill, node.name)
        try:
            actual = list(inspect.signature(function).parameters)
        except ValueError:  # the extension's functions: their names come from the binding
            actual = [p.split(":")[0].strip() for p in function.__doc__.split("(", 1)[1].split(")", 1)[0].split(",") if p]
        assert declared == actual, node.name
