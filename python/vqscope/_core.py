"""Loading the driver, calling its functions with argument and status checking, and the name
tables, which come from the library itself so that no copy of them can drift."""
from __future__ import annotations

import builtins
import ctypes
import enum
import os
import re
import sys
import sysconfig
import warnings
from typing import Any, Callable, Iterator, List, Optional, Sequence, Tuple

from . import _base, _names, _surface
from ._api import SIGNATURES
from ._base import UnknownNameError  # noqa: F401
from ._transport import LocalTransport, limits

_SONAME = "libvqscope.so.3"
_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def _constant(name: str) -> int:
    return _names.CONSTANTS["VQSCOPE_" + name][0]


#: Every integer constant of the C headers, without its VQSCOPE_ prefix (CURSOR_SECOND, ...).
CONSTANTS = {name[len("VQSCOPE_"):]: value for name, (value, _text) in _names.CONSTANTS.items()}

SUCCESS = _constant("SUCCESS")
SIMULATED = _constant("SIMULATED")
ERROR_OPEN = _constant("ERROR_OPEN")
ERROR_OUT_OF_RANGE = _constant("ERROR_OUT_OF_RANGE")
ERROR_NO_KEYWORD = _constant("ERROR_NO_KEYWORD")
ERROR_NO_MEMORY = _constant("ERROR_NO_MEMORY")
TEXT_SIZE = _constant("TEXT_SIZE")

#: Every status code the library defines itself (success, the simulated open and its errors);
#: any other negative status comes from the I/O library.
Status = _surface.Status

# ---- finding the library -------------------------------------------------------------------

def _prefix_of_package() -> Optional[str]:
    """The installation prefix when the package lies in PREFIX/lib/python3*/{dist,site}-packages."""
    parts = _PACKAGE_DIR.split(os.sep)
    if len(parts) >= 5 and parts[-2] in ("dist-packages", "site-packages") and \
            parts[-3].startswith("python3") and parts[-4] in ("lib", "lib64"):
        return os.sep.join(parts[:-4]) or os.sep
    return None


def _candidates() -> Iterator[str]:
    prefix = _prefix_of_package()
    if prefix is not None:
        multiarch = sysconfig.get_config_var("MULTIARCH")
        for libdir in ["lib"] + (["lib/" + multiarch] if multiarch else []) + ["lib64"]:
            path = os.path.join(prefix, libdir, _SONAME)
            if os.path.exists(path):
                yield path
    # The source tree: python/vqscope beside a build directory named build.
    path = os.path.normpath(os.path.join(_PACKAGE_DIR, "..", "..", "build", "src", _SONAME))
    if os.path.exists(path):
        yield path
    yield _SONAME  # the dynamic linker's own search


def load_library() -> ctypes.CDLL:
    """Loads libvqscope and sets the signature of every function.

    VQSCOPE_LIBRARY, when set, names the library file to use and nothing else is tried (a
    library that was asked for and cannot be loaded is an error, not a reason to take another).
    Otherwise: the library of the prefix the package is installed in (PREFIX/lib or
    PREFIX/lib/<multiarch>), a build tree beside the source tree's python/ directory, and last
    the dynamic linker's search for libvqscope.so.3 (LD_LIBRARY_PATH, the system directories)."""
    setting = os.environ.get("VQSCOPE_LIBRARY")
    if setting:
        try:
            library = ctypes.CDLL(setting)
        except OSError as exc:
            raise OSError("libvqscope could not be loaded from VQSCOPE_LIBRARY=%s: %s" % (setting, exc)) from None
    else:
        errors = []
        for candidate in _candidates():
            try:
                library = ctypes.CDLL(candidate)
                break
            except OSError as exc:
                errors.append(str(exc))
        else:
            raise OSError("libvqscope could not be loaded (set VQSCOPE_LIBRARY to the path of %s): %s"
                          % (_SONAME, "; ".join(errors)))
    for name, (restype, argtypes, _names_) in SIGNATURES.items():
        function = getattr(library, name, None)
        if function is None:
            continue
        function.restype = restype
        function.argtypes = argtypes
    return library


lib = load_library()


# ---- errors, warnings and their texts ------------------------------------------------------

def _clauses(function: str, status: int) -> List[Tuple[str, bool]]:
    """What the function's documentation says about this status: the clauses of its return text
    that begin with the status, each with whether it is said of a simulated instrument."""
    doc = _names.STATUS_DOCS.get(function)
    if not doc:
        return []
    found = []
    # "-1 when ...", or a named constant with its value: "VQSCOPE_ERROR_X (-904) when ..."
    pattern = re.compile(r"^(?:VQSCOPE_\w+\s*\()?%s\)?\s+(?=(?:for|when|from|if|after|on|while)\b)"
                         % re.escape(str(status)))
    for part in doc[0].split(";"):
        simulated = False
        for clause in part.split(","):
            clause = clause.strip()
            if clause.lower().startswith("simulated:"):
                simulated = True
                clause = clause[len("simulated:"):].strip()
            match = pattern.match(clause)
            if match:
                text = clause[match.end():].strip()
                text = re.sub(r"^(?:for|when|if)\s+", "", text)
                found.append((text, simulated))
    return found


def _argument_texts(function: str, status: int, args: Sequence[Any]) -> List[str]:
    """For -220: the inputs outside their documented range, else every input that has one.
    For -902: the keyword that was passed, if any."""
    described = _surface.FUNCTIONS.get(function)
    if described is None:
        return []
    params = described[2]
    values = dict(zip([p[0] for p in params], args))
    texts: List[str] = []
    if status == ERROR_OUT_OF_RANGE:
        ranges = _surface.RANGES.get(function, {})
        outside, possible = [], []
        for name, (lo, hi) in ranges.items():
            value = values.get(name)
            if isinstance(value, (int, float)) and not isinstance(value, bool) and not lo <= value <= hi:
                outside.append("%s = %s is outside %s-%s" % (name, value, lo, hi))
            elif name in values:
                possible.append("%s = %r (%s to %s)" % (name, value, lo, hi))
        texts = outside or possible
    elif status == ERROR_NO_KEYWORD:
        for (name, ctype, pointer, role, *_rest) in params:
            value = values.get(name)
            if ctype == "char" and role == "in" and isinstance(value, (bytes, str)):
                word = value.decode(errors="replace") if isinstance(value, bytes) else value
                texts.append("%s %r is not a recognised keyword" % (name, word))
    return texts


def status_text(status: int) -> str:
    """The driver's text of a status code (vqscopeM_status_text)."""
    buffer = ctypes.create_string_buffer(TEXT_SIZE)
    if lib.vqscopeM_status_text(status, buffer, TEXT_SIZE) < 0:
        return "status %d" % status
    return buffer.value.decode(errors="replace")


def message(status: int, function: Optional[str] = None, args: Sequence[Any] = (),
            texts: Optional[Callable[[int], str]] = None) -> str:
    """A readable text for a status code; with the function (and the arguments it was called
    with) the text says what that status means there: which argument a -220 is about, which
    keyword a -902 did not recognise, what the function documents for the code."""
    generic = texts(status) if texts is not None else status_text(status)
    if status > 0 and status != SIMULATED:
        generic = "completed with status %d (a warning: the request may not have been carried out)" % status
    if function is None:
        return generic
    specific = ["%s%s" % (text, " (simulated instrument)" if simulated else "")
                for text, simulated in _clauses(function, status)]
    arguments = _argument_texts(function, status, args)
    if status == ERROR_NO_KEYWORD and arguments:
        specific = []  # the keyword itself says more than the generic reply clause
    parts = arguments + specific
    return "; ".join(parts) if parts else generic


class Error(Exception):
    """A vqscope function returned a negative status: ``status`` (int), ``function`` (the C
    function's name) and a message that says what the status means for that function."""

    def __init__(self, status: int, function: str, args: Sequence[Any] = (), text: Optional[str] = None,
                 texts: Optional[Callable[[int], str]] = None):
        self.status = status
        self.function = function
        self.text = text if text is not None else message(status, function, args, texts)
        super().__init__("%s failed with status %d: %s" % (function, status, self.text))


class DriverWarning(UserWarning):
    """A vqscope function returned a positive status: it completed, but the I/O library or the
    simulated instrument reported something (the simulator's refusal of an argument is 1).

    Issued through :mod:`warnings`; make every such warning an exception with
    ``warnings.simplefilter("error", vqscope.DriverWarning)`` (or ``python -W
    error::vqscope.DriverWarning``), then catch ``vqscope.DriverWarning``."""

    def __init__(self, status: int, function: str, args: Sequence[Any] = (),
                 texts: Optional[Callable[[int], str]] = None):
        self.status = status
        self.function = function
        self.text = message(status, function, args, texts)
        super().__init__("%s returned %d: %s" % (function, status, self.text))


class ConnectionError(Error, builtins.ConnectionError):
    """The server could not be reached, refused the token, or went away: ``function`` is the
    function that was being called and ``status`` is ERROR_OPEN (-1)."""

    def __init__(self, function: str, text: str):
        Error.__init__(self, ERROR_OPEN, function, text=text)


def _caller_stacklevel() -> int:
    """The stack level of the first frame outside this package, so that a warning points at the
    caller's line."""
    level = 1
    frame: Optional[Any] = sys._getframe(1)
    while frame is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == _PACKAGE_DIR:
        frame = frame.f_back
        level += 1
    return level


# ---- any function by name ------------------------------------------------------------------

_TRANSPORT = LocalTransport(lib)


def check(status: Any, function: str, args: Sequence[Any] = (), texts: Optional[Callable[[int], str]] = None) -> None:
    """Raises :class:`Error` for a negative status; issues a :class:`DriverWarning` for a
    positive one, unless the function documents a positive return as an answer."""
    if status < 0:
        raise Error(int(status), function, args, texts=texts)
    if status > 0 and not _surface.FUNCTIONS[function][0]:
        warnings.warn(DriverWarning(int(status), function, args, texts=texts), stacklevel=_caller_stacklevel())


def _inputs(function: str) -> List[Tuple[Any, ...]]:
    """The parameters the caller gives: inputs, and arrays sized by an argument or the
    instrument (the caller's, or None where a null pointer is allowed)."""
    params = _surface.FUNCTIONS[function][2]
    return [p for p in params if p[3] != "out" or (p[4] is not None and not p[4].isdigit()
                                                   and "VQSCOPE_" + p[4][len("VQSCOPE_"):] not in _names.CONSTANTS
                                                   and p[1] != "char")]


def _is_ctypes(value: Any) -> bool:
    return isinstance(value, (ctypes._SimpleCData, ctypes.Array, ctypes._Pointer)) or \
        type(value).__name__ == "CArgObject"


def call(name: str, *args: Any, transport: Any = None) -> Any:
    """Calls the C function ``name`` with its inputs in the header's order and returns its
    outputs: None when it has none, the one output, or a tuple of them in the header's order
    (a function whose positive return is an answer returns that first). An array sized by an
    argument or by the instrument is given as a numpy array or array.array (None where the
    header allows a null pointer) and filled in place.

    A negative status raises :class:`Error`; a positive one that is not an answer issues a
    :class:`DriverWarning`. Integers outside their C type raise ValueError before the call.

    Called with every C argument instead (ctypes objects for the outputs), the function is
    called as it is and its status returned, as earlier versions of the binding did."""
    if name not in _surface.FUNCTIONS:
        raise AttributeError("no function %s in the headers" % name)
    answer = _surface.FUNCTIONS[name][0]
    params = _surface.FUNCTIONS[name][2]
    if transport is None and len(args) == len(params) and (
            any(_is_ctypes(a) for a in args) or len(_inputs(name)) != len(params)):
        _checked(name, args)
        status = getattr(lib, name)(*args)
        check(status, name, args)
        return status
    if len(args) != len(_inputs(name)):
        raise TypeError("%s takes %d inputs (%s), %d given" % (
            name, len(_inputs(name)), ", ".join(p[0] for p in _inputs(name)), len(args)))
    if params and params[0][0] == "handle":
        check_range(integer(args[0], "handle"), ctypes.c_int, "%s: handle" % name)
    functions = (transport or _TRANSPORT).functions
    result = functions[name](*args)
    if not isinstance(result, tuple):
        result = (result,)  # a function without outputs: its status alone
    check(result[0], name, args)
    outputs = result[1:]
    if answer:
        outputs = (result[0],) + outputs
    if not outputs:
        return None
    return outputs[0] if len(outputs) == 1 else outputs


def integer(value: Any, argument: str) -> int:
    return _base.integer(value, argument)


def check_range(value: int, ctype: Any, argument: str) -> int:
    """Refuses with ValueError an integer that the C argument type cannot hold (ctypes would
    silently keep only its low bits)."""
    lo, hi = limits(ctype)
    if not lo <= value <= hi:
        raise ValueError("%s = %d does not fit %s %d-bit integer (%d to %d)" % (
            argument, value, "a signed" if lo < 0 else "an unsigned", 8 * ctypes.sizeof(ctype), lo, hi))
    return value


def _checked(name: str, args: Sequence[Any]) -> None:
    _restype, argtypes, names = SIGNATURES[name]
    for value, ctype, argument in zip(args, argtypes, names):
        if isinstance(value, int) and ctype in (ctypes.c_int, ctypes.c_uint, ctypes.c_int16, ctypes.c_uint16,
                                                ctypes.c_int32, ctypes.c_uint32, ctypes.c_int64, ctypes.c_uint64):
            check_range(value, ctype, "%s: %s" % (name, argument))


# ---- code sets -----------------------------------------------------------------------------

ChannelId = _surface.ChannelId
TriggerSource = _surface.TriggerSource
Measurement = _surface.Measurement
TriggerOutput = _surface.TriggerOutput
OutputSource = _surface.OutputSource
DataType = _surface.DataType
DATA_TYPE_BYTES = {DataType(code): size for _name, code, size in _names.DATA_TYPES}
lookup = _base.lookup


def driver_revision() -> str:
    """The library's revision text, e.g. "Rev3.0 (Build 0)" (no instrument needed)."""
    return str(call("vqscopeM_driver_rev", 0))


__version__ = _names.VERSION
