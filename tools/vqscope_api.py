#!/usr/bin/env python3
"""Reads the public C headers of vqscope: every exported function with its signature and its
description, the tags of its doc comment (docs/describing-functions.md says what each means).

Every generator (the Python binding, the server's protos and handlers, the name tables, the
fault sweep) reads the functions through parse(); none reads the English of a comment. Run it
to print the functions as JSON:

    tools/vqscope_api.py include/*.h src/sim/vqscopesim*.h
"""
import json
import re
import sys
from dataclasses import asdict, dataclass, field

_COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
_DECL = re.compile(r"VQSCOPE_API\s+(?!extern\b)([^;{}()]*?)\b([A-Za-z_]\w*)\s*\(([^;{}]*?)\)\s*;", re.S)
_DOC_DECL = re.compile(r"/\*\*((?:(?!\*/).)*)\*/\s*VQSCOPE_API\s+(?!extern\b)[^;{}()]*?\b([A-Za-z_]\w*)\s*\(",
                       re.S)
_PARAM_DOC = re.compile(r"@param(?:\[(in|out|in,\s*out)\])?\s+(\w+)\s((?:(?!@param\b|@return\b|@vqanswer\b|@vqpair\b).)*)",
                        re.S)
_TAG = re.compile(r"@(vqlength|vqcodes|vqrange|vqunit|vqpair)\{([^}]*)\}|@(vqnull|vqanswer)\b")
_DEFINE = re.compile(r"^\s*#define\s+(VQSCOPE_[A-Z0-9_]+)\s+\(?\s*(-?(?:0x[0-9a-fA-F]+|\d+))u?\s*\)?", re.M)
_DATA = re.compile(r"VQSCOPE_API\s+extern\s+([^;]*?)\b([A-Za-z_]\w*)\s*((?:\[[^\]]*\])*)\s*;", re.S)


@dataclass
class Param:
    type: str      # base type without const/pointer, e.g. "double", "char", "uint32_t"
    const: bool    # the pointee (or value) is const
    pointer: int   # levels of indirection (an array parameter counts as one)
    array: int     # declared array length (0 when none)
    name: str
    role: str = "in"         # "in", "out" or "inout" (@param[in], [out], [in,out])
    nullable: bool = False   # @vqnull: a null pointer is documented behaviour
    length: object = None    # @vqlength{x}: parameter name, constant name, number, "record" or "queue"
    codes: object = None     # @vqcodes{PREFIX}: one of the constants PREFIX_*
    range: object = None     # @vqrange{lo,hi}: (lo, hi)
    unit: object = None      # @vqunit{unit}
    doc: str = ""            # the parameter's text, tags removed
    tagged: bool = False     # the @param line gave a direction

    def c_type(self):
        text = ("const " if self.const else "") + self.type
        return text + (" " + "*" * self.pointer if self.pointer else "")


@dataclass
class Function:
    name: str
    result: str
    params: list = field(default_factory=list)
    header: str = ""
    doc: str = ""            # the brief text before the first @param, tags removed
    returns: str = ""        # the @return text
    answer: bool = False     # @vqanswer: a positive return is a value, not a warning status
    pair: object = None      # @vqpair{query}: the query that reads this setter's setting back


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


def _clean(text):
    return " ".join(_TAG.sub(" ", text.replace("*", " ")).split())


def _number(text):
    text = text.strip()
    try:
        return int(text, 0)
    except ValueError:
        return float(text)


def _describe(function, doc):
    """Fills in the description of @p function from its doc comment @p doc."""
    head = re.split(r"@param\b|@return\b", doc, maxsplit=1)[0]
    function.doc = _clean(head)
    m = re.search(r"@return\s((?:(?!@vqanswer\b|@vqpair\b).)*)", doc, re.S)
    function.returns = _clean(m.group(1)) if m else ""
    function.answer = "@vqanswer" in doc
    m = re.search(r"@vqpair\{(\w+)\}", doc)
    function.pair = m.group(1) if m else None
    params = {p.name: p for p in function.params}
    for m in _PARAM_DOC.finditer(doc):
        direction, name, text = m.group(1), m.group(2), m.group(3)
        param = params.get(name)
        if param is None:
            raise SystemExit("%s: @param %s names no parameter" % (function.name, name))
        if direction:
            param.tagged = True
            param.role = {"in": "in", "out": "out"}.get(direction, "inout")
        param.doc = _clean(text)
        for t in _TAG.finditer(text):
            tag, value = t.group(1) or t.group(3), t.group(2)
            if tag == "vqlength":
                param.length = value.strip()
            elif tag == "vqcodes":
                param.codes = value.strip()
            elif tag == "vqrange":
                lo, hi = value.split(",")
                param.range = (_number(lo), _number(hi))
            elif tag == "vqunit":
                param.unit = value.strip()
            elif tag == "vqnull":
                param.nullable = True
            else:
                raise SystemExit("%s: @%s belongs to the function, not to @param %s" % (function.name, tag, name))


def constants(paths):
    """{name: value} of every integer constant the headers define (#define VQSCOPE_...)."""
    out = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for m in _DEFINE.finditer(f.read()):
                out[m.group(1)] = int(m.group(2), 0)
    return out


def code_set(values, prefix, prefixes=()):
    """The members {suffix: value} of the code set @p prefix: the constants PREFIX_*, leaving out
    those of any longer set in @p prefixes (VQSCOPE_CALC_FORMAT_* is not in VQSCOPE_CALC)."""
    longer = [p + "_" for p in prefixes if p != prefix and p.startswith(prefix + "_")]
    return {name[len(prefix) + 1:]: value for name, value in values.items()
            if name.startswith(prefix + "_") and not any(name.startswith(p) for p in longer)}


def parse(paths):
    functions, data = [], []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            raw = f.read()
        docs = {m.group(2): m.group(1) for m in _DOC_DECL.finditer(raw)}
        text = _COMMENT.sub(" ", raw)
        text = re.sub(r"^\s*#.*$", " ", text, flags=re.M)
        for m in _DECL.finditer(text):
            result, name, params = " ".join(m.group(1).split()), m.group(2), m.group(3).strip()
            plist = []
            if params and params != "void":
                plist = [_param(p, i) for i, p in enumerate(params.split(","))]
            function = Function(name, result, plist, path)
            for p in plist:
                if p.pointer and p.const:
                    p.role = "in"
            if name in docs:
                _describe(function, docs[name])
            functions.append(function)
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
