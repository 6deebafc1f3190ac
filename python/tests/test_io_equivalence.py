"""No extra I/O: every generated method and property makes exactly the I/O operations of the C
function it wraps, called with the same arguments (compared in the stand-in I/O library's log,
on a hardware resource whose every query is answered with a reply that fits its format), and
read_waveform reads the preamble once.

The C side is called here with ctypes arguments made from the function description, apart
from the binding's own transport, so a fault in either shows as a difference."""
import ctypes
import inspect
import re
import warnings

import pytest

import standin_io
import vqscope
from vqscope import _base, _surface

numpy = pytest.importorskip("numpy")

RESOURCE = b"PXI0::5::INSTR"
ARRAY = 4  # elements of every array an argument sizes


_FORMAT_RESPONDER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p,
                                     ctypes.POINTER(ctypes.c_char), ctypes.c_size_t)
_CONVERSION = re.compile(r"%\*?\d*(?:hh|h|ll|l|L|z|j)?(\[\^?\]?[^\]]*\]|[diouxXeEfgGaAcsn%])")
_TOKENS = {"d": "1", "i": "1", "o": "1", "u": "1", "x": "1", "X": "1", "c": "1", "n": "", "%": "%"}


def reply_for(scan_format):
    """A reply that fits a scanf format: 1 for integers, 0.5 for reals, INP1 for words."""
    def token(match):
        conversion = match.group(1)
        if conversion in _TOKENS:
            return _TOKENS[conversion]
        return "0.5" if conversion in "eEfgGaA" else "INP1"
    return _CONVERSION.sub(token, re.sub(r"\s+", " ", scan_format)).strip()


# Replies that end a wait at once (the acquisition is not running), so that a poll makes the
# same queries however long each call takes.
SETTLED = {b"INIT?": "0"}


def _answer(_context, _handle, query, scan_format, reply, size):
    text = SETTLED.get(query) or reply_for((scan_format or b"%d").decode())
    data = text.encode()[:size - 1] + b"\0"
    ctypes.memmove(reply, data, len(data))
    return 0


_ANSWER = _FORMAT_RESPONDER(_answer)


@pytest.fixture
def io():
    library = standin_io.library()
    yield library
    library.vqlinkctl_reset()


def _fresh(io):
    """A freshly registered four-input card, opened without identity query or reset, its log
    empty: (scope, stand-in handle)."""
    io.vqlinkctl_reset()
    config = io.vqlinkctl_default_config(0x12000201)
    config.memory_size = 64 << 10
    config.block_buffer_addr = 0x8000
    assert io.vqlinkctl_register(RESOURCE, ctypes.byref(config)) == 0
    scope = vqscope.Scope(RESOURCE.decode(), id_query=False, reset=False)
    handle = io.vqlinkctl_handle(RESOURCE)
    assert io.vqlinkctl_set_format_responder(handle, _ANSWER, None) == 0
    io.vqlinkctl_clear_log(handle)
    return scope, handle


def _log(io, handle):
    events = []
    for i in range(io.vqlinkctl_event_count(handle)):
        e = standin_io.Event()
        assert io.vqlinkctl_event_at(handle, i, ctypes.byref(e)) == 0
        text = ctypes.string_at(e.text, e.length) if e.text else b""
        events.append((e.kind, e.flag, e.format, text, e.address, e.count, e.result))
    return events


# ---- the arguments: one value per C parameter, from the description ----

def _constant(name):
    return vqscope.CONSTANTS[name[len("VQSCOPE_"):]] if name.startswith("VQSCOPE_") else int(name)


def values_of(name):
    """{C parameter: value} for the inputs of ``name``: a code of its set, the low end of its
    range, 1 or 0.5 otherwise, ARRAY for a length an argument gives."""
    params = _surface.FUNCTIONS[name][2]
    ranges = _surface.RANGES.get(name, {})
    lengths = {p[4] for p in params if p[4] is not None}
    values = {}
    for pname, ctype, pointer, role, _length, codes, _nullable in params:
        if pointer and role == "out":
            continue
        if pname in lengths:
            lo, hi = ranges.get(pname, (0, 1 << 30))
            values[pname] = max(int(lo), min(ARRAY, int(hi)))
        elif ctype == "char":
            values[pname] = "INP1"
        elif codes:
            table = _surface.CODE_SETS[codes]
            lo, hi = ranges.get(pname, (-(1 << 31), 1 << 31))
            values[pname] = next(int(m) for m in table if lo <= int(m) <= hi)
        elif pname in ranges:
            lo, hi = ranges[pname]
            values[pname] = float(lo) if ctype in ("double", "float") else int(lo)
        elif pointer:  # in/out scalar
            values[pname] = 0
        else:
            values[pname] = 0.5 if ctype in ("double", "float") else 1
    return values


_DTYPES = {"double": "f8", "float": "f4", "int": "i4", "int32_t": "i4", "uint32_t": "u4", "unsigned": "u4",
           "uint16_t": "u2", "int16_t": "i2"}


def _array(name, param, values):
    """A fresh array for an array parameter: of its element type, or raw codes of the
    function's data type; ARRAY elements (the length argument's value)."""
    pname, ctype, _pointer, role, length, _codes, _nullable = param
    count = values[length] if length in values else ARRAY
    if ctype == "void":
        kind = next(values[p[0]] for p in _surface.FUNCTIONS[name][2] if p[5] == "VQSCOPE_DATA_TYPE")
        made = _base.raw_array(kind, count)
    else:
        made = numpy.zeros(count, dtype=_DTYPES[ctype])
    if role == "in":
        made[:] = 0.25 if made.dtype.kind == "f" else 1
    return made


def c_call(scope, name, values):
    """The C function called as a C program would: status."""
    argtypes = vqscope.SIGNATURES[name][1]
    args = []
    for (pname, ctype, pointer, role, length, _codes, _nullable), argtype in zip(_surface.FUNCTIONS[name][2],
                                                                                 argtypes):
        if pname == "handle" and pointer == 0:
            args.append(scope.handle)
        elif pointer == 0:
            args.append(values[pname])
        elif ctype == "char" and role == "in":
            args.append(values[pname].encode())
        elif ctype == "char":
            size = values[length] if length in values else _constant(length)
            args.append(ctypes.create_string_buffer(max(1, size)))
        elif role == "inout":
            args.append(ctypes.byref(argtype._type_(values[pname])))
        elif length in ("record", "queue"):
            args.append(None)
        elif length is not None and (length.isdigit() or length.startswith("VQSCOPE_")):
            args.append((argtype._type_ * _constant(length))())
        elif length is not None:
            made = _array(name, (pname, ctype, pointer, role, length, None, None), values)
            args.append(made.ctypes.data_as(argtype))
        else:
            args.append(ctypes.byref(argtype._type_()))
    return getattr(vqscope.lib, name)(*args)


def python_call(scope, name, values):
    """The generated member of ``name`` called with the same values."""
    part, member, kind = _surface.MEMBERS[name]
    params = _surface.FUNCTIONS[name][2]
    if part == "Scope":
        owner = scope
    elif part == "Channel":
        owner = scope.channel(values["channel"])
    else:
        owner = getattr(scope, {cls.__name__: a for a, cls in _surface.PART_ACCESSORS.items()}[part])
    by_name = {p[0]: p for p in params}
    if kind == "property":
        function = getattr(type(owner), member).fset if _has_inputs(name, part) else None
        if function is None:
            getattr(owner, member)
            return
        signature = inspect.signature(function)
    else:
        function = getattr(type(owner), member)
        signature = inspect.signature(function)
    args = []
    for argument in list(signature.parameters)[1:]:
        pname = argument[:-1] if argument.endswith("_") and argument[:-1] in by_name else argument
        param = by_name[pname]
        if param[4] in ("record", "queue"):
            args.append(None)  # as the C call: no array, the length asked for alone
        elif param[2] and param[1] != "char" and param[3] != "inout":
            args.append(_array(name, param, values))
        else:
            args.append(values[pname])
    function(owner, *args)


def _has_inputs(name, part):
    bound = {"handle"} | ({"channel"} if part == "Channel" else set())
    return any(p[0] not in bound and (p[2] == 0 or p[3] != "out") for p in _surface.FUNCTIONS[name][2])


SURFACE = sorted(name for name, (_part, _member, _kind) in _surface.MEMBERS.items()
                 if _surface.FUNCTIONS[name][2] and _surface.FUNCTIONS[name][2][0][0] == "handle")


def _run(io, action):
    scope, handle = _fresh(io)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", vqscope.DriverWarning)
        try:
            action(scope)
        except vqscope.Error:
            pass  # the status is the C function's; what matters is the I/O made before it
    events = _log(io, handle)
    scope.close()
    return events


def test_the_sweep_covers_every_generated_member_that_talks_to_an_instrument():
    # Functions without a handle (the name tables, status texts) make no I/O.
    without = {name for name in _surface.MEMBERS if name not in SURFACE}
    assert all(_surface.MEMBERS[name][0] in ("Names", "System") for name in without), without
    assert len(SURFACE) > 350


@pytest.mark.parametrize("name", SURFACE)
def test_each_member_makes_the_io_of_its_c_function(io, name):
    values = values_of(name)
    expected = _run(io, lambda scope: c_call(scope, name, values))
    got = _run(io, lambda scope: python_call(scope, name, values))
    assert got == expected


def test_read_waveform_reads_the_preamble_once_as_one_sized_read(io):
    def c_read(scope):
        volts, times = numpy.zeros(4096), numpy.zeros(4096)
        points = ctypes.c_uint32()
        double = ctypes.POINTER(ctypes.c_double)
        vqscope.lib.vqscopeM_read_waveform_sized(scope.handle, 0, volts.ctypes.data_as(double),
                                                 times.ctypes.data_as(double), 1, 4096, ctypes.byref(points))

    expected = _run(io, c_read)
    got = _run(io, lambda scope: scope.read_waveform("INP1", vqscope.INT16))
    assert got == expected
    preambles = [e for e in got if e[3].startswith(b"TRAC:PRE?") or b"PRE?" in e[3]]
    assert len(preambles) == 1, preambles
