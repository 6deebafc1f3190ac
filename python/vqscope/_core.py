"""Loading the driver, calling its functions with argument and status checking, and the name
tables, which come from the library itself so that no copy of them can drift."""
from __future__ import annotations

import ctypes
import enum
import math
import operator
import os
import re
import sys
import sysconfig
import warnings
from typing import Any, Iterator, Optional, Sequence, Type

from . import _names
from ._api import SIGNATURES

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
Status = enum.IntEnum("Status", [(name[len("VQSCOPE_"):], value) for name, (value, _text)
                                 in sorted(_names.CONSTANTS.items(), key=lambda item: -item[1][0])
                                 if name in ("VQSCOPE_SUCCESS", "VQSCOPE_SIMULATED")
                                 or name.startswith("VQSCOPE_ERROR_")], module=__package__)
_STATUS_TEXTS = {value: _names.CONSTANTS["VQSCOPE_" + member.name][1]
                 for value, member in Status._value2member_map_.items()}

# Functions whose positive result is an answer, not a warning.
_POSITIVE_RESULTS = {
    "vqscopeM_init": (SIMULATED,),
    "vqscopeM_initialize": (SIMULATED,),
    "vqscopeM_float_match": None,  # 1 is a match
}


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

def _clauses(function: str, status: int) -> list:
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


def _table_range(text: str) -> Optional[range]:
    m = re.search(r"(?<![\w.-])(\d+)-(\d+)(?![\w.])", text)
    return range(int(m.group(1)), int(m.group(2)) + 1) if m else None


def _argument_texts(function: str, status: int, args: Sequence[Any]) -> list:
    """For -220: the arguments whose table can refuse (those outside their documented range
    first). For -902: the keyword that was passed, if any."""
    signature = SIGNATURES.get(function)
    if signature is None:
        return []
    names = signature[2]
    values = dict(zip(names, args))
    texts = []
    if status == ERROR_OUT_OF_RANGE:
        docs = _names.STATUS_DOCS.get(function, ("", {}))[1]
        outside, possible = [], []
        for name in names:
            if name not in docs:
                continue
            value = values.get(name)
            table = _table_range(docs[name])
            if isinstance(value, int) and table is not None and value not in table:
                outside.append("%s = %d is outside %d-%d" % (name, value, table.start, table.stop - 1))
            elif "-220" in docs[name]:
                possible.append("%s = %r (%s)" % (name, value, docs[name]) if name in values
                                else "%s (%s)" % (name, docs[name]))
        texts = outside or possible
    elif status == ERROR_NO_KEYWORD:
        for name, argtype in zip(names, signature[1]):
            value = values.get(name)
            if argtype is ctypes.c_char_p and isinstance(value, (bytes, str)):
                word = value.decode(errors="replace") if isinstance(value, bytes) else value
                texts.append("%s %r is not a recognised keyword" % (name, word))
    return texts


def message(status: int, function: Optional[str] = None, args: Sequence[Any] = ()) -> str:
    """A readable text for a status code; with the function (and the arguments it was called
    with) the text says what that status means there: which argument a -220 is about, which
    keyword a -902 did not recognise, what the function documents for the code."""
    generic = _STATUS_TEXTS.get(status)
    if status == SUCCESS:
        generic = "success"
    elif generic is None:
        generic = "I/O library error %d" % status if status < 0 else \
            "completed with status %d (a warning: the request may not have been carried out)" % status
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

    def __init__(self, status: int, function: str, args: Sequence[Any] = (), text: Optional[str] = None):
        self.status = status
        self.function = function
        self.text = text if text is not None else message(status, function, args)
        super().__init__("%s failed with status %d: %s" % (function, status, self.text))


class DriverWarning(UserWarning):
    """A vqscope function returned a positive status: it completed, but the I/O library or the
    simulated instrument reported something (the simulator's refusal of an argument is 1).

    Issued through :mod:`warnings`; make every such warning an exception with
    ``warnings.simplefilter("error", vqscope.DriverWarning)`` (or ``python -W
    error::vqscope.DriverWarning``), then catch ``vqscope.DriverWarning``."""

    def __init__(self, status: int, function: str, args: Sequence[Any] = ()):
        self.status = status
        self.function = function
        self.text = message(status, function, args)
        super().__init__("%s returned %d: %s" % (function, status, self.text))


class UnknownNameError(ValueError):
    """A name that is not in its table; ``valid`` lists the names that are (case does not
    matter)."""

    def __init__(self, argument: str, name: Any, valid: Sequence[str]):
        self.argument = argument
        self.name = name
        self.valid = list(valid)
        super().__init__("%s %r is not one of %s (case does not matter)" % (argument, name, ", ".join(self.valid)))


def _caller_stacklevel() -> int:
    """The stack level of the first frame outside this package, so that a warning points at the
    caller's line."""
    level, frame = 1, sys._getframe(1)
    while frame is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == _PACKAGE_DIR:
        frame = frame.f_back
        level += 1
    return level


# ---- integer arguments ---------------------------------------------------------------------

_INTEGER_TYPES = {}
for _ctype in (ctypes.c_int, ctypes.c_uint, ctypes.c_int16, ctypes.c_uint16, ctypes.c_int32, ctypes.c_uint32,
               ctypes.c_int64, ctypes.c_uint64):
    _bits = 8 * ctypes.sizeof(_ctype)
    _signed = _ctype(-1).value == -1
    _INTEGER_TYPES[_ctype] = ("a %s %d-bit integer" % ("signed" if _signed else "unsigned", _bits),
                              -(1 << (_bits - 1)) if _signed else 0,
                              (1 << (_bits - 1)) - 1 if _signed else (1 << _bits) - 1)


def integer(value: Any, argument: str) -> int:
    """An integral value as int: ints, integer-like objects (numpy integers) and floats with no
    fractional part; ValueError for a fraction or a non-finite float, TypeError otherwise."""
    if isinstance(value, float):
        if not math.isfinite(value) or not value.is_integer():
            raise ValueError("%s must be a whole number, not %r" % (argument, value))
        return int(value)
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (argument, type(value).__name__)) from None


def check_range(value: int, ctype: Any, argument: str) -> int:
    """Refuses with ValueError an integer that the C argument type cannot hold (ctypes would
    silently keep only its low bits)."""
    limits = _INTEGER_TYPES.get(ctype)
    if limits is not None and not limits[1] <= value <= limits[2]:
        raise ValueError("%s = %d does not fit %s (%d to %d)" % (argument, value, limits[0], limits[1], limits[2]))
    return value


def _checked(name: str, args: Sequence[Any]) -> None:
    signature = SIGNATURES.get(name)
    if signature is None:
        return
    _restype, argtypes, names = signature
    if len(args) != len(argtypes):
        raise TypeError("%s takes %d arguments (%s), %d given" % (name, len(argtypes), ", ".join(names), len(args)))
    for value, ctype, argument in zip(args, argtypes, names):
        if isinstance(value, int) and ctype in _INTEGER_TYPES:
            check_range(value, ctype, "%s: %s" % (name, argument))


def call(name: str, *args: Any) -> int:
    """Calls the C function ``name`` and returns its status.

    Integer arguments outside their C type raise ValueError before the call; a negative status
    raises :class:`Error`; a positive status (other than a documented answer such as the 1 of a
    simulated open) issues a :class:`DriverWarning` and is returned."""
    _checked(name, args)
    status = getattr(lib, name)(*args)
    if status < 0:
        raise Error(status, name, args)
    if status > 0:
        expected = _POSITIVE_RESULTS.get(name, ())
        if expected is not None and status not in expected:
            warnings.warn(DriverWarning(status, name, args), stacklevel=_caller_stacklevel())
    return status


# ---- name tables ---------------------------------------------------------------------------

def _keywords(table: str) -> list:
    """Every keyword of a name table, asked of the library: code 0 upwards until it refuses."""
    function = getattr(lib, "vqscopeM_%s_int_to_string" % table)
    text = ctypes.create_string_buffer(TEXT_SIZE)
    words = []
    while function(len(words), text) == SUCCESS:
        words.append(text.value.decode("ascii"))
    if not words:
        raise OSError("the library's %s table is empty" % table)
    return words


def _name_table(enum_name: str, table: str, doc: str) -> Type[enum.IntEnum]:
    names = enum.IntEnum(enum_name, [(word, code) for code, word in enumerate(_keywords(table))],
                         module=__package__)
    names.__doc__ = doc
    return names


ChannelId = _name_table("ChannelId", "channel", "Channel indexes: INP1-INP4, CALC1-CALC4, REF1-REF4.")
TriggerSource = _name_table("TriggerSource", "trigger_source", "Trigger source codes.")
Measurement = _name_table("Measurement", "measurement", "Measurement codes.")
TriggerOutput = _name_table("TriggerOutput", "trigger_output", "Trigger output codes.")
OutputSource = _name_table("OutputSource", "output_source", "Sources of the trigger outputs.")
DataType = enum.IntEnum("DataType", [(name, code) for name, code, _bytes in _names.DATA_TYPES], module=__package__)
DataType.__doc__ = ("Data types of a record: INT8, INT16, INT32 signed integer codes, REAL32 and "
                    "REAL64 floating-point volts.")
DATA_TYPE_BYTES = {DataType(code): size for _name, code, size in _names.DATA_TYPES}


def lookup(table: Type[enum.IntEnum], value: Any, argument: str) -> enum.IntEnum:
    """The member of ``table`` that ``value`` names: a member, a name in any case, a member of
    another name table with the same name (ChannelId.INP1 as a trigger source is INP1 there), or
    a code inside the table. UnknownNameError for a name outside the table, ValueError for a
    code outside it."""
    if isinstance(value, table):
        return value
    if isinstance(value, (str, enum.Enum)):
        word = value if isinstance(value, str) else value.name
        member = table.__members__.get(word.strip().upper())
        if member is None:
            raise UnknownNameError(argument, value if isinstance(value, str) else word, list(table.__members__))
        return member
    code = integer(value, argument)
    try:
        return table(code)
    except ValueError:
        first, last = min(table), max(table)
        raise ValueError("%s %d is outside %d-%d (%s-%s)" % (argument, code, first, last, first.name, last.name)) \
            from None


def driver_revision() -> str:
    """The library's revision text, e.g. "Rev3.0 (Build 0)" (no instrument needed)."""
    text = ctypes.create_string_buffer(TEXT_SIZE)
    call("vqscopeM_driver_rev", 0, text)
    return text.value.decode(errors="replace")


__version__ = _names.VERSION
