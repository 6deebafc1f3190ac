"""The one interface a Scope talks through, and its in-process implementation.

A transport has ``functions``: a mapping from a C function's name to a callable that takes the
function's inputs in the header's order (for an array sized by an argument or by the
instrument, the caller's array or None in its place) and returns a tuple of the status and the
outputs (scalars, texts, fixed-length arrays as lists), in the header's order; a function
without outputs returns its status alone (an int), so that a setter costs no tuple. Arrays handed in
are read (inputs) or filled (outputs) in place: a record streams into and out of the caller's
memory. The callables are made the first time a function is asked for, from the function
description, so a call does no lookup by name beyond one dictionary access."""
from __future__ import annotations

import array
import ctypes
from typing import Any, Callable, Dict, List, Mapping, Tuple

from . import _surface
from ._api import SIGNATURES
from ._base import numpy

Function = Callable[..., Any]  # (status, outputs...) or, without outputs, the status

_INTEGERS = {ctypes.c_int, ctypes.c_uint, ctypes.c_int16, ctypes.c_uint16, ctypes.c_int32, ctypes.c_uint32,
             ctypes.c_int64, ctypes.c_uint64}
_ELEMENT: Dict[str, Any] = {"double": ctypes.c_double, "float": ctypes.c_float, "int": ctypes.c_int, "int32_t": ctypes.c_int32,
            "uint32_t": ctypes.c_uint32, "unsigned": ctypes.c_uint, "uint16_t": ctypes.c_uint16,
            "int16_t": ctypes.c_int16}
_TYPECODE = {"double": "d", "float": "f", "int": "i", "int32_t": "i", "uint32_t": "I", "unsigned": "I",
             "uint16_t": "H", "int16_t": "h"}
_DATA_TYPE_BYTES = {0: 1, 1: 2, 2: 4, 3: 4, 4: 8}


class Transport:
    """What a Scope needs of the way to its instrument (see the module's text)."""

    functions: Mapping[str, Function]

    def close(self) -> None:
        """Releases what the transport holds (nothing in-process)."""


def limits(ctype: Any) -> Tuple[int, int]:
    bits = 8 * ctypes.sizeof(ctype)
    if ctype(-1).value == -1:
        return -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    return 0, (1 << bits) - 1


def _outside(function: str, argument: str, value: int, ctype: Any) -> None:
    lo, hi = limits(ctype)
    raise ValueError("%s: %s = %d does not fit %s %d-bit integer (%d to %d)" % (
        function, argument, value, "a signed" if lo < 0 else "an unsigned", 8 * ctypes.sizeof(ctype), lo, hi))


def buffer_of(value: Any, element: str, argument: str, writable: bool) -> Tuple[int, int, Any]:
    """(address, element count, keeper) of a contiguous one-dimensional array: a numpy array
    of the element type (raw records: any integer or real type), an array.array of it, or
    any writable buffer of bytes for raw records."""
    if numpy is not None and isinstance(value, numpy.ndarray):
        if value.ndim != 1 or not value.flags["C_CONTIGUOUS"] or (writable and not value.flags["WRITEABLE"]):
            raise ValueError("%s must be a%s contiguous one-dimensional array" % (argument, " writable" if writable
                                                                                 else ""))
        if element != "void" and value.dtype != numpy.dtype(_TYPECODE[element]):
            raise ValueError("%s must be an array of %s, not %s" % (argument, numpy.dtype(_TYPECODE[element]),
                                                                     value.dtype))
        return value.ctypes.data, (value.nbytes if element == "void" else len(value)), value
    if isinstance(value, array.array):
        if element != "void" and value.typecode != _TYPECODE[element]:
            if not (element == "double" and value.typecode == "d"):
                raise TypeError("%s must be an array('%s'), not array('%s')" % (
                    argument, _TYPECODE[element], value.typecode))
        address, count = value.buffer_info()
        return address, (count * value.itemsize if element == "void" else count), value
    if element == "void" and isinstance(value, (bytes, bytearray, memoryview)):
        view = memoryview(value).cast("B")
        keeper = (ctypes.c_char * len(view)).from_buffer_copy(view) if view.readonly else \
            (ctypes.c_char * len(view)).from_buffer(view)
        return ctypes.addressof(keeper), len(view), keeper
    raise TypeError("%s must be a numpy array or array.array, not %s" % (argument, type(value).__name__))


class _LocalFunctions(Dict[str, Function]):
    def __init__(self, library: Any):
        super().__init__()
        self._library = library

    def __missing__(self, name: str) -> Function:
        made = _local_function(self._library, name)
        self[name] = made
        return made


def _local_function(library: Any, name: str) -> Function:
    """A callable for the C function ``name``, written out for its parameters: integers
    checked against their C type, outputs made and read back, arrays passed by address."""
    if name not in _surface.FUNCTIONS:
        raise AttributeError("no function %s in the headers" % name)
    _answer, _result, params = _surface.FUNCTIONS[name]
    cfunction = getattr(library, name)
    argtypes = SIGNATURES[name][1]
    scope: Dict[str, Any] = {"cf": cfunction, "byref": ctypes.byref, "nan": float("nan"), "outside": _outside,
                             "buffer_of": buffer_of, "string": ctypes.create_string_buffer, "name": name,
                             "bytes_of": _DATA_TYPE_BYTES, "pcast": ctypes.cast, "ValueError": ValueError}
    inputs: List[str] = []
    body: List[str] = []
    passed: List[str] = []
    results: List[str] = []
    index = {p[0]: i for i, p in enumerate(params)}
    data_type = next((i for i, p in enumerate(params) if p[5] == "VQSCOPE_DATA_TYPE" and p[2] == 0), None)
    for i, (pname, ctype_name, pointer, role, length, _codes, nullable) in enumerate(params):
        argtype = argtypes[i]
        a, o = "a%d" % i, "o%d" % i
        if pointer == 0:
            inputs.append(a)
            # A handle comes from an open (vqscope.call checks one given by hand): the Scope's
            # own calls pay for no check of it.
            if argtype in _INTEGERS and pname != "handle":
                lo, hi = limits(argtype)
                body.append("    if not %d <= %s <= %d: outside(name, %r, %s, T%d)" % (lo, a, hi, pname, a, i))
                scope["T%d" % i] = argtype
            passed.append(a)
        elif ctype_name == "char" and role == "in":
            inputs.append(a)
            body.append("    if type(%s) is str: %s = %s.encode()" % (a, a, a))
            passed.append(a)
        elif ctype_name == "char":
            size = length if length and length.isdigit() else (
                "a%d" % index[length] if length in index else str(_surface_constant(length or "")))
            body.append("    %s = string(max(1, %s))" % (o, size))
            passed.append(o)
            results.append("%s.value.decode(errors='replace')" % o)
        elif role == "inout":
            inputs.append(a)
            scope["T%d" % i] = argtype._type_
            if nullable:
                # None is the null pointer the header allows: nothing read, nothing written back.
                body.append("    %s = None if %s is None else T%d(%s)" % (o, a, i, a))
                passed.append("None if %s is None else byref(%s)" % (o, o))
                results.append("None if %s is None else %s.value" % (o, o))
            else:
                body.append("    %s = T%d(%s)" % (o, i, a))
                passed.append("byref(%s)" % o)
                results.append("%s.value" % o)
        elif length is not None and (length.isdigit() or _is_constant(length)) and role == "out":
            count = int(length) if length.isdigit() else _surface_constant(length)
            scope["A%d" % i] = _ELEMENT[ctype_name] * count
            body.append("    %s = A%d()" % (o, i))
            passed.append(o)
            results.append("list(%s)" % o)
        elif length is not None:
            # An array of the caller's, read or filled in place; checked to hold what its
            # length argument says before the call.
            inputs.append(a)
            element = ctype_name
            body.append("    if %s is None:" % a)
            body.append("        %s = None" % o)
            body.append("    else:")
            body.append("        %s, n%d, k%d = buffer_of(%s, %r, %r, %r)" % (o, i, i, a, element, pname, role != "in"))
            if length in index:
                need = "a%d" % index[length]
                if element == "void" and data_type is not None:
                    need = "%s * bytes_of.get(a%d, 8)" % (need, data_type)
                body.append("        if n%d < %s: raise ValueError('%%s: %s holds %%d, fewer than %%d' %% (name, n%d, %s))"
                            % (i, need, pname, i, need))
            if argtype is not ctypes.c_void_p:
                scope["P%d" % i] = argtype
                body.append("        %s = pcast(%s, P%d)" % (o, o, i))
            passed.append(o)
        else:
            base = argtype._type_
            scope["T%d" % i] = base
            initial = "nan" if base in (ctypes.c_double, ctypes.c_float) else ""
            body.append("    %s = T%d(%s)" % (o, i, initial))
            passed.append("byref(%s)" % o)
            results.append("%s.value" % o)
    if not results and not body and passed == inputs:
        # Scalars only, nothing to check: the C function itself, its status alone.
        direct: Function = cfunction
        return direct
    if results:
        returned = "(cf(%s),%s)" % (", ".join(passed), "".join(" %s," % r for r in results))
    else:
        returned = "cf(%s)" % ", ".join(passed)
    source = ["def call(%s):" % ", ".join(inputs)] + body + ["    return " + returned]
    exec("\n".join(source), scope)  # noqa: S102 - source made above from the description
    made: Function = scope["call"]
    made.__name__ = name
    return made


def _is_constant(name: str) -> bool:
    from . import _names
    return ("%s" % name) in _names.CONSTANTS


def _surface_constant(name: str) -> int:
    from . import _names
    return int(_names.CONSTANTS[name][0])


class LocalTransport(Transport):
    """The driver loaded into this process (ctypes)."""

    def __init__(self, library: Any):
        self.library = library
        self.functions = _LocalFunctions(library)

    def __repr__(self) -> str:
        return "<vqscope in-process transport>"
