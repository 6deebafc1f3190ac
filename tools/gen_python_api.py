#!/usr/bin/env python3
"""Generates python/vqscope/_api.py, the ctypes signatures of every exported function, from the
public headers. The binding's test regenerates it and fails when the committed file differs.

    tools/gen_python_api.py [--check] [output]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vqscope_api  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SCALARS = {
    "int": "c_int", "unsigned": "c_uint", "uint32_t": "c_uint32", "int32_t": "c_int32",
    "uint16_t": "c_uint16", "int16_t": "c_int16", "uint64_t": "c_uint64", "double": "c_double",
    "float": "c_float", "char": "c_char", "void": "None", "unsigned int": "c_uint",
}


def ctype(param):
    base = SCALARS.get(param["type"])
    if base is None:
        raise SystemExit("no ctypes mapping for %s in %s" % (param["type"], param["name"]))
    if param["pointer"] == 0:
        return base
    if param["type"] == "char" and param["pointer"] == 1:
        return "c_char_p"
    if param["type"] == "void" and param["pointer"] == 1:
        return "c_void_p"
    text = base
    for _ in range(param["pointer"]):
        text = "POINTER(%s)" % text
    return text


def headers():
    inc = os.path.join(ROOT, "include")
    sim = os.path.join(ROOT, "src", "sim")
    files = sorted(os.path.join(inc, f) for f in os.listdir(inc) if f.endswith(".h"))
    files += sorted(os.path.join(sim, f) for f in os.listdir(sim) if f.startswith("vqscopesim") and f.endswith(".h"))
    return files


def generate():
    functions, _ = vqscope_api.parse(headers())
    lines = [
        '"""ctypes signatures of every exported vqscope function. Generated from the public headers',
        'by tools/gen_python_api.py; do not edit."""',
        "from ctypes import POINTER, c_char, c_char_p, c_double, c_float, c_int, c_int16, c_int32, \\",
        "    c_uint, c_uint16, c_uint32, c_uint64, c_void_p  # noqa: F401",
        "from typing import Any, Dict, List, Tuple",
        "",
        "# name: (result type, [argument types], [argument names])",
        "SIGNATURES: Dict[str, Tuple[Any, List[Any], List[str]]] = {",
    ]
    for f in sorted(functions, key=lambda f: f.name):
        result = SCALARS[f.result] if f.result in SCALARS else None
        args = ", ".join(ctype(vars(p)) for p in f.params)
        names = ", ".join(repr(p.name) for p in f.params)
        lines.append("    %r: (%s, [%s], [%s])," % (f.name, result, args, names))
    lines.append("}")
    return "\n".join(lines) + "\n"


def main(argv):
    return vqscope_api.write_or_check(argv, os.path.join(ROOT, "python", "vqscope", "_api.py"), generate,
                                      "tools/gen_python_api.py")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
