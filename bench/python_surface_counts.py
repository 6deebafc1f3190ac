#!/usr/bin/env python3
"""Prints, per header, how many public functions are reachable as a typed method or property
of vqscope.Scope or one of its parts, out of the header's functions (the description's count).

    PYTHONPATH=python python3 bench/python_surface_counts.py
"""
import collections
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "python"))

import gen_python_surface  # noqa: E402
import vqscope_api  # noqa: E402
from vqscope import _surface  # noqa: E402
from vqscope.scope import Scope  # noqa: E402


def reached(name):
    """Whether the member the description places the function on exists and names it."""
    if name in _surface.MEMBERS:
        part, member, _kind = _surface.MEMBERS[name]
        cls = Scope if part == "Scope" else (_surface.ChannelMembers if part == "Channel"
                                            else getattr(_surface, part))
        found = getattr(cls, member, None)
        return found is not None and name in (found.__doc__ or "")
    # The Scope's own code: opening, closing, the session lock.
    return any(name in (getattr(Scope, m).__doc__ or "") for m in ("__init__", "close", "locked")) or \
        name in (Scope.__doc__ or "")


def main():
    functions, _ = vqscope_api.parse(gen_python_surface.headers())
    total, typed = collections.Counter(), collections.Counter()
    for f in functions:
        header = os.path.basename(f.header)
        total[header] += 1
        typed[header] += reached(f.name)
    print("%-24s %7s %7s" % ("header", "typed", "of"))
    for header in sorted(total):
        print("%-24s %7d %7d" % (header, typed[header], total[header]))
    print("%-24s %7d %7d   (goal: all)" % ("all", sum(typed.values()), sum(total.values())))
    return 0 if typed == total else 1


if __name__ == "__main__":
    sys.exit(main())
