#!/usr/bin/env python3
"""Generates python/vqscope/_surface.py, the typed Python surface of every public function, from
the function description that tools/vqscope_api.parse reads out of the headers' tags:

- FUNCTIONS: each function's parameters as the transports need them (direction, C type,
  length, code set, nullability) and whether a positive return is an answer;
- one Code enum per code set named by a @vqcodes tag;
- the parts of a Scope (timebase, trigger, ...): a typed method or property per function, its
  docstring made of the header's text, units, ranges and codes, naming the C function it calls;
- MEMBERS: where each function is reached (part, member, kind), for the counts and the tests.

Which part a function belongs to is decided by its header and the name rules in RULES below;
everything about its arguments comes from the description. The binding's test regenerates the
file and fails when the committed one differs.

    tools/gen_python_surface.py [--check] [output]
"""
import keyword
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vqscope_api  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFIX = "vqscopeM_"

# Part classes: (accessor on Scope, docstring). "Scope" is the Scope itself, "Channel" is bound
# to one channel (scope.channel("INP2")), "Names" needs no instrument.
PARTS = {
    "Scope": (None, ""),
    "Channel": (None, "Vertical settings of one channel, bound to it: ``scope.channel(\"INP2\")``."),
    "Vertical": ("vertical", "Vertical settings given for all channels at once, or taking their channel."),
    "Timebase": ("timebase", "Record length, time span, sample rate, clock and segments."),
    "Acquisition": ("acquisition", "Acquisition type and count, sweep mode, arming, starting, stopping, "
                                   "capture and waiting for it."),
    "Trigger": ("trigger", "Main and B trigger: source, level, slope, type, holdoff, video, pattern, "
                           "pulse width."),
    "Waveforms": ("waveforms", "Records: transfer format, preamble, reading and loading records, raw codes, "
                               "reference channels."),
    "Measurements": ("measurements", "Immediate measurements, their method, gate and reference levels."),
    "MeasurementLists": ("lists", "The measurement lists: their entries, state and reports."),
    "CursorSettings": ("cursor", "The two cursors: times, magnitudes, source, snap."),
    "Calc": ("calc", "Calc channels: functions, FFT, time transform, measurement channels, their display."),
    "LimitTests": ("limit_tests", "Limit tests on calc channels: settings, verdicts and reports."),
    "MaskTests": ("mask_tests", "Mask tests on calc channels: references, method, gate, offsets, masks."),
    "StatusRegisters": ("status", "Status registers: enables, events, conditions, the status byte."),
    "Calibration": ("calibration", "Calibration: adjustments, defaults, saving and restoring, the data read "
                                   "back."),
    "Outputs": ("outputs", "Trigger outputs, the external output, the reference oscillator output."),
    "System": ("system", "Error queue, self test, state memory, auto set-up, the cards present, the "
                         "temperature."),
    "Simulation": ("simulation", "The simulated instrument's test signals, noise and computed measurements."),
    "Names": ("names", "The keyword tables and status texts of the driver (no instrument involved)."),
}

# (header, name pattern without the prefix, part). First match wins. "Channel" takes the
# functions whose first argument after the handle is the channel; the others of such a rule go
# to the part after the slash.
RULES = [
    ("core", r"(init|initialize|close|lock_session|unlock_session)$", "Scope!"),  # Scope's own code
    ("core", r"card$", "System"),
    ("core", r".*(int_to_string|string_to_int)$|channel_int$|float_match$|status_text$", "Names"),
    ("core", r"accessory_id$", "Channel/Vertical"),
    ("core", r".*", "Scope"),
    ("vertical", r".*", "Channel/Vertical"),
    ("setup", r"channel_(enable|query)$|input_delay", "Channel/Timebase"),
    ("setup", r"(single_)?horizontal|clock_|segment_|interleav|may_interleave|get_max_real_rate", "Timebase"),
    ("setup", r".*", "Acquisition"),
    ("data", r"format_|interpolation|read_waveform_preamble|reference_", "Waveforms"),
    ("data", r".*", "Acquisition"),
    ("waveform", r".*", "Waveforms"),
    ("trigger", r".*", "Trigger"),
    ("measure", r"(single_)?cursor", "CursorSettings"),
    ("measure", r"measure_list", "MeasurementLists"),
    ("measure", r".*", "Measurements"),
    ("calc", r".*limit", "LimitTests"),
    ("calc", r".*mask", "MaskTests"),
    ("calc", r".*", "Calc"),
    ("status", r"calibrat", "Calibration"),
    ("status", r".*output|input_trigger_query|single_reference_oscillator_source", "Outputs"),
    ("status", r".*", "StatusRegisters"),
    ("system", r".*", "System"),
    ("simulation", r".*", "Simulation"),
]

# Words taken off the front of a function's name to make its member's name, per part (the
# longest that leaves a name not yet taken).
STRIP = {
    "Channel": ["single_input_", "input_", "channel_"],
    "Vertical": [],
    "Timebase": ["single_horizontal_", "horizontal_"],
    "Acquisition": ["single_acquisition_", "acquisition_"],
    "Trigger": ["single_trigger_", "trigger_"],
    "Waveforms": [],
    "Measurements": ["single_measure_", "measure_"],
    "MeasurementLists": ["measure_list_"],
    "CursorSettings": ["single_cursor_", "cursors_", "cursor_"],
    "Calc": ["single_calculate_", "calculate_", "calc_channel_"],
    "LimitTests": ["single_calculate_limit_test_", "calculate_limit_test_", "single_calculate_limit_",
                   "single_calculate_"],
    "MaskTests": ["single_calculate_mask_test_", "calculate_mask_test_"],
    "StatusRegisters": ["single_"],
    "Calibration": ["calibrate_"],
    "Outputs": ["single_output_", "output_"],
    "System": [],
    "Names": [],
    "Simulation": ["sim_"],
    "Scope": [],
}

# Queries without inputs of these names read as properties although their names have no
# _query: they only read the instrument's identity.
IDENTITY = {"vqscopeM_idn", "vqscopeM_model", "vqscopeM_chassis_type", "vqscopeM_num_of_chan",
            "vqscopeM_driver_rev", "vqscopeM_config"}

# Code sets whose enum keeps the binding's earlier name.
ENUM_NAMES = {"VQSCOPE_CHANNEL": "ChannelId", "VQSCOPE_CALC": "CalcFunction"}

INT_TYPES = {"int", "unsigned", "unsigned int", "uint32_t", "int32_t", "uint16_t", "int16_t"}


def headers():
    inc = os.path.join(ROOT, "include")
    return sorted(os.path.join(inc, f) for f in os.listdir(inc) if f.endswith(".h"))


def camel(name):
    return "".join(w.capitalize() for w in name.split("_"))


def enum_name(prefix):
    return ENUM_NAMES.get(prefix, camel(prefix[len("VQSCOPE_"):].lower()))


def part_of(function):
    header = os.path.basename(function.header)[len("vqscope_"):-2]
    short = function.name[len(PREFIX):]
    for where, pattern, part in RULES:
        if where == header and re.match(pattern, short):
            if "/" in part:
                bound, other = part.split("/")
                inputs = [p for p in function.params if p.name != "handle"]
                return bound if inputs and inputs[0].name == "channel" else other
            return part
    raise SystemExit("%s: no part for it in RULES" % function.name)


class Arg:
    """One parameter as the surface sees it."""

    def __init__(self, function, param, constants):
        self.p = param
        self.name = param.name + "_" if keyword.iskeyword(param.name) else param.name
        p = param
        self.kind = None
        if p.pointer == 0:
            self.kind = "real" if p.type in ("double", "float") else "int"
        elif p.type == "char":
            self.kind = "text" if p.role == "in" else "text_out"
        elif p.role == "in" and p.length:
            self.kind = "array_in"          # double* or void* with a length argument
        elif p.role == "inout":
            self.kind = "inout"
        elif p.length is not None and not p.length.isdigit() and p.length not in constants:
            # Sized by an argument or by the instrument: the caller's array (nullable ones may
            # be None) or, for a non-nullable one sized by an argument, one the method makes.
            if p.length in ("record", "queue") or p.nullable:
                self.kind = "buffer"
            elif p.type == "void":
                self.kind = "raw_made"      # raw codes: the caller's array, or one of the data type
            else:
                self.kind = "made"
        elif p.length is not None:
            self.kind = "fixed_out"
        else:
            self.kind = "out"
        if self.kind is None:
            raise SystemExit("%s: parameter %s not understood" % (function.name, p.name))
        self.enum = enum_name(p.codes) if p.codes else None

    @property
    def is_input(self):
        return self.kind in ("real", "int", "text", "array_in", "inout")

    def fixed_length(self, constants):
        return int(self.p.length) if self.p.length.isdigit() else constants[self.p.length]


def py_type(arg, direction):
    p = arg.p
    if arg.kind in ("text", "text_out"):
        return "str"
    if arg.kind in ("array_in", "buffer", "made", "raw_made"):
        return "ArrayLike" if direction == "in" else "Any"
    if arg.kind == "fixed_out":
        return "List[float]" if p.type in ("double", "float") else "List[int]"
    if arg.enum:
        return "CodeLike" if direction == "in" else "%s" % arg.enum
    return "float" if p.type in ("double", "float") else "int"


def convert(arg):
    n, p = arg.name, arg.p
    if arg.kind == "text":
        return '_text(%s, "%s")' % (n, p.name)
    if arg.kind == "array_in":
        if p.type == "double":
            return "_%s" % n
        return "_%s" % n
    if arg.enum:
        return '_code(%s, %s, "%s")' % (arg.enum, n, p.name)
    if p.type in ("double", "float"):
        return '(%s if _type(%s) is float else _real(%s, "%s"))' % (n, n, n, p.name)
    return '(%s if _type(%s) is int else _integer(%s, "%s"))' % (n, n, n, p.name)


def param_doc(arg):
    p = arg.p
    extra = []
    if p.unit:
        extra.append("in %s" % p.unit)
    if p.range:
        extra.append("%s to %s" % p.range)
    if p.codes:
        extra.append(":class:`%s` (a member, its name in any case, or its number)" % arg.enum)
    text = p.doc or p.name
    return "%s%s" % (text, " (%s)" % "; ".join(extra) if extra else "")


def wrap(text, indent, width=96):
    text = re.sub(r"@p\s+(\w+)", r"``\1``", text)
    words, lines, line = text.split(), [], ""
    for w in words:
        if line and len(indent) + len(line) + 1 + len(w) > width:
            lines.append(indent + line)
            line = w
        else:
            line = (line + " " + w) if line else w
    if line:
        lines.append(indent + line)
    return lines


class Member:
    """A function's place on the surface."""

    def __init__(self, function, part, constants):
        self.f = function
        self.part = part
        self.args = [Arg(function, p, constants) for p in function.params]
        self.bound = []  # parameter names the part supplies
        if function.params and function.params[0].name == "handle" and function.params[0].pointer == 0:
            self.bound.append("handle")
        if part == "Channel":
            self.bound.append("channel")
        # Lengths the method works out itself: of an input array, and of the caller's arrays.
        self.derived = {}
        for a in self.args:
            if a.kind == "array_in" or a.kind == "buffer":
                if a.p.length and a.p.length not in ("record", "queue"):
                    self.derived.setdefault(a.p.length, []).append(a)
        self.user = [a for a in self.args if a.is_input and a.p.name not in self.bound
                     and a.p.name not in self.derived] + \
                    [a for a in self.args if a.kind in ("buffer", "raw_made")]
        self.outputs = [a for a in self.args if a.kind in ("out", "text_out", "fixed_out", "inout", "made",
                                                           "raw_made")]


def transport_args(member):
    """The arguments handed to the transport's function, one per parameter that is an input or
    a caller's array, as Python expressions."""
    exprs = []
    for a in member.args:
        n = a.p.name
        if n == "handle" and "handle" in member.bound:
            exprs.append("s._handle")
        elif n == "channel" and "channel" in member.bound:
            exprs.append("self._index")
        elif a.kind in ("out", "text_out", "fixed_out"):
            continue
        elif a.kind in ("buffer", "made", "raw_made"):
            exprs.append("_%s" % a.name)
        elif n in member.derived:
            exprs.append("_%s" % a.name)
        else:
            exprs.append(convert(a))
    return exprs


def method_lines(member, name, constants, namedtuples, kind):
    """The lines of a method (kind "method") or of a property's getter or setter function."""
    f = member.f
    user = member.user
    sig = ["self"]
    for a in user:
        t = py_type(a, "in")
        if a.kind in ("buffer", "raw_made"):
            sig.append("%s: Optional[%s] = None" % (a.name, t))
        else:
            sig.append("%s: %s" % (a.name, t))
    outs = member.outputs
    answer_value = f.answer
    if answer_value:
        returns = "float" if f.result == "double" else "int"
        if outs:
            returns = namedtuples[f.name][0]
    elif not outs:
        returns = "None"
    elif len(outs) == 1:
        returns = py_type(outs[0], "out")
    else:
        returns = namedtuples[f.name][0]
    lines = ["    def %s(%s) -> %s:" % (name, ", ".join(sig), returns)]
    lines += ['        """'] + doc_lines(member, kind) + ['        """']
    lines.append("        s = self._scope")
    # Arrays: input arrays checked and sized, caller's arrays sized, made arrays allocated.
    for a in member.args:
        if a.kind == "array_in":
            if a.p.type == "double":
                lines.append('        _%s = _doubles_in(%s, "%s")' % (a.name, a.name, a.p.name))
            else:
                lines.append("        _%s = %s" % (a.name, a.name))
    for length, arrays in member.derived.items():
        la = [a for a in member.args if a.p.name == length][0]
        names = ["_%s" % a.name if a.kind == "array_in" else a.name for a in arrays]
        if all(a.kind == "array_in" for a in arrays):
            lines.append("        _%s = len(%s)" % (la.name, names[0]))
        else:
            lines.append("        _%s = min([len(b) for b in (%s,) if b is not None], default=0)" % (
                la.name, ", ".join(names)))
    for a in member.args:
        if a.kind == "buffer":
            lines.append("        _%s = %s" % (a.name, a.name))
        elif a.kind == "made":
            la = [x for x in member.args if x.p.name == a.p.length][0]
            size = "_%s" % la.name if la.p.name in member.derived else convert(la)
            lines.append('        _%s = _new_array("%s", max(0, %s))' % (a.name, a.p.type, size))
        elif a.kind == "raw_made":
            la = [x for x in member.args if x.p.name == a.p.length][0]
            kinds = [x for x in member.args if x.p.codes == "VQSCOPE_DATA_TYPE"]
            if len(kinds) != 1:
                raise SystemExit("%s: raw array %s without one data type argument" % (f.name, a.p.name))
            lines.append('        _%s = %s if %s is not None else _raw_array(%s, max(0, %s))' % (
                a.name, a.name, a.name, convert(kinds[0]), convert(la)))
    call = 's._fn["%s"](%s)' % (f.name, ", ".join(transport_args(member)))
    # A function without outputs gets its status alone from the transport, not in a tuple.
    alone = not any(a.kind in ("out", "text_out", "fixed_out", "inout") for a in member.args)
    status = "r" if alone else "r[0]"
    lines.append("        r = %s" % call)
    if f.answer:
        lines.append('        if %s < 0:' % status)
    else:
        lines.append('        if %s:' % status)
    lines.append('            s._status(%s, "%s", r)' % (status, f.name))
    # The values returned: the transport's outputs in order, with the made arrays in place.
    values, at = [], 1
    for a in member.args:
        if a.kind in ("out", "text_out", "fixed_out", "inout"):
            v = "r[%d]" % at
            at += 1
            if a.enum:
                v = "_member(%s, %s)" % (a.enum, v)
            values.append(v)
        elif a.kind in ("made", "raw_made"):
            values.append("_%s" % a.name)
    if f.answer:
        values.insert(0, status)
    if not values:
        lines.append("        return None")
    elif len(values) == 1:
        # The transport's outputs are untyped: the value is given its type by a local.
        lines.append("        value: %s = %s" % (returns, values[0]))
        lines.append("        return value")
    else:
        lines.append("        return %s(%s)" % (namedtuples[f.name][0], ", ".join(values)))
    return lines


def doc_lines(member, kind):
    f = member.f
    text = [f.doc or f.name]
    lines = wrap(" ".join(text), "        ")
    args = [a for a in member.user]
    if args:
        lines.append("")
        for a in args:
            lines += wrap("``%s``: %s" % (a.name, param_doc(a)), "        ")
    outs = member.outputs
    if outs:
        lines.append("")
        lines += wrap("Returns " + "; ".join("``%s``: %s" % (a.p.name, param_doc(a)) for a in outs), "        ")
    lines.append("")
    lines.append("        Calls ``%s``." % f.name)
    return [line.replace('"""', "'''").replace("\\", "\\\\") for line in lines]


def property_doc(getter, setter):
    g = getter.f
    text = wrap(g.doc or g.name, "    ")
    out = getter.outputs[0]
    text += [""] + wrap("Value: " + param_doc(setter.user[0] if setter else out), "    ")
    calls = "Calls ``%s``" % g.name + ("; set: ``%s``." % setter.f.name if setter else ".")
    text += ["", "    " + calls]
    return [line.replace('"""', "'''").replace("\\", "\\\\") for line in text]


def generate():
    paths = headers()
    functions, _ = vqscope_api.parse(paths)
    constants = vqscope_api.constants(paths)
    prefixes = sorted({p.codes for f in functions for p in f.params if p.codes})
    by_name = {f.name: f for f in functions}

    out = ['"""The typed surface of every public function, generated by tools/gen_python_surface.py',
           "from the function description in the headers' tags; do not edit.\"\"\"",
           "from __future__ import annotations", "",
           "import enum",
           "from typing import Any, Dict, List, Mapping, NamedTuple, Optional, Tuple", "",
           "from ._base import ArrayLike, Code, CodeLike, Function, Part, Reading, Setting  # noqa: F401",
           "from ._base import code as _code, doubles_in as _doubles_in, integer as _integer, member as _member",
           "from ._base import new_array as _new_array, raw_array as _raw_array, real as _real, text as _text", "",
           "_type = type  # the headers name arguments type; the conversions need the builtin", ""]

    # ---- the description the transports work from ----
    out += ["# name: (answer, result type, ((name, C type, pointer levels, role, length, code set, nullable), ...))",
            "Param = Tuple[str, str, int, str, Optional[str], Optional[str], bool]",
            "FUNCTIONS: Dict[str, Tuple[bool, str, Tuple[Param, ...]]] = {"]
    for f in sorted(functions, key=lambda f: f.name):
        params = tuple((p.name, p.type, p.pointer, p.role, p.length, p.codes, p.nullable) for p in f.params)
        out.append("    %r: (%r, %r, %r)," % (f.name, f.answer, f.result, params))
    out += ["}", ""]
    out += ["# name: {argument: (lo, hi)} of the inputs with a documented range", "RANGES: Dict[str, Dict[str, Tuple[float, float]]] = {"]
    for f in sorted(functions, key=lambda f: f.name):
        ranges = {p.name: p.range for p in f.params if p.range}
        if ranges:
            out.append("    %r: %r," % (f.name, ranges))
    out += ["}", ""]

    # ---- code sets ----
    enums = []
    for prefix in prefixes:
        members = vqscope_api.code_set(constants, prefix, prefixes)
        if not members:
            raise SystemExit("code set %s has no constants" % prefix)
        name = enum_name(prefix)
        enums.append(name)
        out += ["", "class %s(Code):" % name, '    """The %s_* codes."""' % prefix]
        for key, value in sorted(members.items(), key=lambda kv: (kv[1], kv[0])):
            key = key if key[0].isalpha() else "_" + key
            out.append("    %s = %d" % (key, value))
        out.append("")
    statuses = sorted(((name, value) for name, value in constants.items()
                       if name in ("VQSCOPE_SUCCESS", "VQSCOPE_SIMULATED") or name.startswith("VQSCOPE_ERROR_")),
                      key=lambda kv: (-kv[1], kv[0]))
    out += ["", "class Status(enum.IntEnum):",
            '    """Every status code the library defines itself (success, the simulated open and its',
            '    errors); any other negative status comes from the I/O library."""']
    out += ["    %s = %d" % (name[len("VQSCOPE_"):], value) for name, value in statuses]
    out += ["", "#: Every code set, by the prefix of its constants", "CODE_SETS = {%s}" % ", ".join(
        "%r: %s" % (p, enum_name(p)) for p in prefixes), ""]

    # ---- members ----
    members = {}
    for f in functions:
        part = part_of(f)
        if part.endswith("!"):
            continue
        members[f.name] = Member(f, part, constants)

    # Properties: a setter with its pair, one value each way; queries without inputs.
    taken = {part: set() for part in PARTS}
    placed = {}  # function name -> (part, member name, kind)
    props = {part: [] for part in PARTS}
    methods = {part: [] for part in PARTS}

    def strip(part, short):
        for word in sorted(STRIP[part], key=len, reverse=True):
            if short.startswith(word) and short[len(word):] and not short[len(word):][0].isdigit():
                return short[len(word):]
        return short

    def free(part, name, short):
        if keyword.iskeyword(name) or name in taken[part] or name.startswith("_"):
            name = short
        if name in taken[part]:
            raise SystemExit("%s: member %s taken twice" % (part, name))
        taken[part].add(name)
        return name

    for name in sorted(members):
        m = members[name]
        f = m.f
        if not f.pair or f.pair not in members:
            continue
        q = members[f.pair]
        if q.part != m.part:
            raise SystemExit("%s and its pair %s fall in different parts" % (f.name, f.pair))
        if len(m.user) == 1 and not q.user and len(q.outputs) == 1 and m.user[0].kind in ("int", "real") \
                and not f.answer and not q.f.answer:
            short = f.name[len(PREFIX):]
            pname = free(m.part, strip(m.part, short), short)
            props[m.part].append((pname, q, m))
            placed[f.name] = (m.part, pname, "property")
            placed[q.f.name] = (m.part, pname, "property")
    for name in sorted(members):
        m = members[name]
        if name in placed:
            continue
        short = name[len(PREFIX):]
        readable = (short.endswith("_query") or name in IDENTITY) and not m.user and m.outputs and not m.f.answer
        # The query of an action without a value (initiate, initiate_query) keeps its _query:
        # the action has the plain name.
        action_pair = any(x.f.pair == name and not x.user for x in members.values())
        if readable:
            base = strip(m.part, short[:-len("_query")] if short.endswith("_query") and not action_pair else short)
            pname = free(m.part, base, short)
            props[m.part].append((pname, m, None))
            placed[name] = (m.part, pname, "property")
    for name in sorted(members):
        m = members[name]
        if name in placed:
            continue
        short = name[len(PREFIX):]
        base = strip(m.part, short)
        # A query read with an index is named after its setter (level(source) beside
        # set_level(source, volts), enable(list) beside set_enable(list, state)), whatever its
        # own C name.
        setters = [x for x in members.values() if x.f.pair == name and x.user
                   and placed.get(x.f.name, ("", "", "method"))[2] == "method"]
        setter_short = setters[0].f.name[len(PREFIX):] if setters else ""
        if setters and m.f.pair is None and strip(m.part, setter_short) != setter_short:
            base = strip(m.part, setter_short)
        elif base.endswith("_query") and m.f.pair is None and any(
                x.f.pair == name for x in members.values()):
            base = base[:-len("_query")]
        elif any(x.f.pair == name for x in members.values()) is False and m.f.pair and m.f.pair in members \
                and m.user:
            base = "set_" + base
        mname = free(m.part, base, short)
        methods[m.part].append((mname, m))
        placed[name] = (m.part, mname, "method")

    # Results of several values.
    namedtuples = {}
    nt_lines = []
    for name in sorted(members):
        m = members[name]
        fields = [a for a in m.outputs]
        if len(fields) + (1 if m.f.answer else 0) > 1:
            cname = camel(name[len(PREFIX):]) + "Result"
            namedtuples[name] = (cname,)
            nt_lines += ["", "class %s(NamedTuple):" % cname,
                         '    """The outputs of ``%s``."""' % name]
            if m.f.answer:
                nt_lines.append("    result: %s  #: the answer the function returned" % (
                    "float" if m.f.result == "double" else "int"))
            for a in fields:
                # A field named as a method of tuple (count, index) hides that method.
                hides = "  # type: ignore[assignment]" if a.name in ("count", "index") else ""
                nt_lines.append("    %s: %s%s  #: %s" % (a.name, py_type(a, "out"), hides,
                                                        param_doc(a)[:70].replace("\n", " ")))
            nt_lines.append("")
    out += nt_lines

    # Part classes.
    order = [p for p in PARTS if p != "Scope"] + ["Scope"]
    for part in order:
        cls = "ScopeMembers" if part == "Scope" else ("ChannelMembers" if part == "Channel" else part)
        doc = PARTS[part][1] or "The functions of the whole instrument, on the Scope itself."
        slots = "()" if part != "Channel" else '("_index",)'
        if part == "Scope":
            slots = "(%s,)" % ", ".join(repr("_p_" + a) for _p, (a, _d) in PARTS.items() if a)
        out += ["", "class %s(Part):" % cls, '    """%s"""' % doc, "", "    __slots__ = %s" % slots]
        if part == "Channel":
            out += ["    _index: int", ""]
        if part == "Scope":
            # What the Scope itself provides to its parts (the Session of vqscope._base).
            out += ["    _fn: Mapping[str, Function]", "    _handle: int", "",
                    "    def _status(self, status: Any, function: str, result: Any = ()) -> None:",
                    '        """Raises or warns for the status a function returned (the Scope does)."""',
                    "        raise NotImplementedError", ""]
        for pname, getter, setter in sorted(props[part], key=lambda x: x[0]):
            out.append("")
            out += [line.replace("    def %s(" % getter.f.name, "") for line in
                    method_lines(getter, "_get_" + pname, constants, namedtuples, "get")]
            if setter is not None:
                out.append("")
                lines = method_lines(setter, "_set_" + pname, constants, namedtuples, "set")
                out += lines
            out.append("")
            if setter:
                out.append('    %s = Setting(_get_%s, _set_%s, doc="""\\' % (pname, pname, pname))
            else:
                out.append('    %s = Reading(_get_%s, doc="""\\' % (pname, pname))
            out += property_doc(getter, setter)
            out.append('    """)')
        for mname, m in sorted(methods[part], key=lambda x: x[0]):
            out.append("")
            out += method_lines(m, mname, constants, namedtuples, "method")
        if part == "Scope":
            out += ["", "    def _make_parts(self) -> None:"]
            out += ["        self._p_%s = %s(self)" % (a, p) for p, (a, _d) in PARTS.items() if a]
            out.append("")
            for p, (accessor, _doc) in PARTS.items():
                if accessor:
                    out += ["    @property", "    def %s(self) -> %s:" % (accessor, p),
                            '        """%s"""' % PARTS[p][1],
                            "        return self._p_%s" % accessor, ""]
        out.append("")

    # Where each function is reached.
    out += ["", "# function: (part, member, kind)", "MEMBERS = {"]
    for name in sorted(placed):
        out.append("    %r: %r," % (name, placed[name]))
    out += ["}", ""]
    out += ["#: The part classes by their accessor on Scope",
            "PART_ACCESSORS = {%s}" % ", ".join("%r: %s" % (a, p) for p, (a, _d) in PARTS.items() if a), ""]
    return "\n".join(out) + "\n"


def main(argv):
    return vqscope_api.write_or_check(argv, os.path.join(ROOT, "python", "vqscope", "_surface.py"), generate,
                                      "tools/gen_python_surface.py")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
