"""Loads tools/javarun_compare (a script without a .py suffix) as a module, for the tests of
this directory."""
import importlib.machinery
import importlib.util
import os

DEFAULT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                       "javarun_compare")


def load(path=DEFAULT):
    loader = importlib.machinery.SourceFileLoader("javarun_compare", path)
    spec = importlib.util.spec_from_loader("javarun_compare", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module
