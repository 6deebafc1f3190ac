#!/usr/bin/env python3
"""Checks the function description in the headers: every pointer parameter of every function
has a direction, and every tag names something that exists. Fails (status 1) listing each
fault; the generators rely on what it checks.

    tools/check_description.py include/vqscope_*.h
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vqscope_api  # noqa: E402

SIZED_BY = ("record", "queue")


def faults(paths, constant_paths=None):
    functions, _ = vqscope_api.parse(paths)
    values = vqscope_api.constants(constant_paths or paths)
    names = {f.name for f in functions}
    prefixes = {p.codes for f in functions for p in f.params if p.codes}
    out = []
    for f in functions:
        params = {p.name for p in f.params}
        if f.pair and f.pair not in names:
            out.append("%s: @vqpair names %s, which is not declared" % (f.name, f.pair))
        for p in f.params:
            where = "%s(%s)" % (f.name, p.name)
            if p.pointer and not p.tagged and not p.const:
                out.append("%s: a pointer without @param[in], [out] or [in,out]" % where)
            if p.role != "in" and not p.pointer:
                out.append("%s: an output that is not a pointer" % where)
            if p.nullable and not p.pointer:
                out.append("%s: @vqnull on a value" % where)
            if p.length is not None:
                if not p.pointer:
                    out.append("%s: @vqlength on a value" % where)
                elif not (p.length in params or p.length in values or p.length.isdigit()
                          or p.length in SIZED_BY):
                    out.append("%s: @vqlength{%s} names no parameter or constant" % (where, p.length))
            elif p.pointer and p.array:
                out.append("%s: a declared array without @vqlength" % where)
            if p.codes is not None and not vqscope_api.code_set(values, p.codes, prefixes):
                out.append("%s: @vqcodes{%s} names no constants" % (where, p.codes))
            if p.range is not None and p.range[0] > p.range[1]:
                out.append("%s: @vqrange{%s,%s} is empty" % (where, p.range[0], p.range[1]))
    return out


def main(argv):
    paths = [a for a in argv[1:] if not a.startswith("--constants=")]
    extra = [a.split("=", 1)[1] for a in argv[1:] if a.startswith("--constants=")]
    found = faults(paths, paths + extra)
    for line in found:
        print(line, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
