#!/usr/bin/env python3
"""Reads the public C headers of vqscope and lists every exported function with its signature.

Used to generate and check the Python binding and the fault-injection registry, so both follow
the headers as they change. Run it to print the functions as JSON:

    tools/vqscope_api.py include/*.h src/sim/vqscopesim*.h
"""
import json
import re
import sys
from dataclasses import asdict, dataclass, field

_COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
_DECL = re.compile(r"VQSCOPE_API\s+(?!extern\b)([^;{}()]*?)\b([A-Za-z_]\w*)\s*\(([^;{}]*?)\)\s*;", re.S)
_DATA = re.compile(r"VQSCOPE_API\s+extern\s+([^;]*?)\b([A-Za-z_]\w*)\s*((?:\[[^\]]*\])*)\s*;", re.S)


@dataclass
class Param:
    type: str      # base type without const/pointer, e.g. "double", "char", "uint32_t"
    const: bool    # the pointee (or value) is const
    pointer: int   # levels of indirection (an array parameter counts as one)
    array: int     # declared array length (0 when none)
    name: str

    def c_type(self):
        text = ("const " if self.const else "") + self.type
        return text + (" " + "*" * self.pointer if self.pointer else "")


@dataclass
class Function:
    name: str
    result: str
    params: list = field(default_factory=list)
    header: str = ""


@dataclass
class Data:
    name: str
    type: str
    dims: list
    header: str = ""


def _param(text, index):
    text = " ".join(text.split())
    array = 0
    m = re.search(r"\[(\w*)\]\s*$", text)
    if m:
        array = int(m.group(1)) if m.group(1).isdigit() else -1
        text = text[: m.start()].strip()
    pointer = text.count("*")
    text = text.replace("*", " ")
    words = text.split()
    const = "const" in words
    words = [w for w in words if w not in ("const", "struct")]
    if len(words) >= 2:
        base, name = " ".join(words[:-1]), words[-1]
    else:
        base, name = words[0], "arg%d" % index
    if array:
        pointer += 1
    return Param(base, const, pointer, max(array, 0), name)


def parse(paths):
    functions, data = [], []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = _COMMENT.sub(" ", f.read())
        text = re.sub(r"^\s*#.*$", " ", text, flags=re.M)
        for m in _DECL.finditer(text):
            result, name, params = " ".join(m.group(1).split()), m.group(2), m.group(3).strip()
            plist = []
            if params and params != "void":
                plist = [_param(p, i) for i, p in enumerate(params.split(","))]
            functions.append(Function(name, result, plist, path))
        for m in _DATA.finditer(text):
            dims = [d for d in re.findall(r"\[([^\]]*)\]", m.group(3))]
            data.append(Data(m.group(2), " ".join(m.group(1).split()), dims, path))
    return functions, data


def write_or_check(argv, default_out, generate, generator):
    """The main of a generator of a file from the C sources: writes the text generate() returns
    to the path in argv (default_out without one), or with --check fails (returns 1) when the
    file holds anything else, naming the generator to run."""
    check = "--check" in argv
    rest = [a for a in argv[1:] if a != "--check"]
    out = rest[0] if rest else default_out
    text = generate()
    if check:
        with open(out, encoding="utf-8") as f:
            if f.read() != text:
                print("%s is out of date: run %s" % (out, generator), file=sys.stderr)
                return 1
        return 0
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


def main(argv):
    functions, data = parse(argv[1:])
    json.dump({"functions": [asdict(f) for f in functions], "data": [asdict(d) for d in data]},
              sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main(sys.argv)
