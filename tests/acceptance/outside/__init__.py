"""Scenarios beside the matrix: one file a topic, each defining SCENARIOS = {name: function}, where
function(folder, program, modsim) runs the real program from outside (a rig.Rig in `folder`) and returns
its failures, empty when it passed. Each runs as the acceptance test "outside.<topic>.<name>"."""

import importlib
import os
import pkgutil


def _scenarios():
    found = {}
    here = os.path.dirname(os.path.abspath(__file__))
    for info in sorted(pkgutil.iter_modules([here]), key=lambda m: m.name):
        module = importlib.import_module(f"outside.{info.name}")
        for name, function in getattr(module, "SCENARIOS", {}).items():
            found[f"outside.{info.name}.{name}"] = function
    return found


def names():
    return list(_scenarios())


def run(name, folder, program, modsim):
    return _scenarios()[name](folder, program, modsim)
