"""What the generated surface is built on: the argument conversions shared by every method, the
code-set enum base, and the part base class. No transport or library is touched here."""
from __future__ import annotations

import array
import enum
import math
import operator
from typing import (TYPE_CHECKING, Any, Callable, Dict, Generic, Mapping, Optional, Protocol, Sequence, Tuple, Type,
                    TypeVar, Union, cast, overload)

numpy: Any
try:  # numpy is optional: arrays fall back to array.array
    import numpy
except ImportError:  # pragma: no cover - exercised where numpy is missing
    numpy = None

#: Anything a code argument takes: a member, its name in any case, or its number.
CodeLike = Union[str, int, enum.IntEnum]
#: A one-dimensional array of numbers: numpy.ndarray, array.array, or (inputs) any sequence.
ArrayLike = Any


class UnknownNameError(ValueError):
    """A name that is not in its table; ``valid`` lists the names that are (case does not
    matter)."""

    def __init__(self, argument: str, name: Any, valid: Sequence[str]):
        self.argument = argument
        self.name = name
        self.valid = list(valid)
        super().__init__("%s %r is not one of %s (case does not matter)" % (argument, name, ", ".join(self.valid)))


class Code(enum.IntEnum):
    """A code of one of the headers' code sets. Compares equal to its number and to its name
    in any case (``Coupling.DC == "dc" == 1``), so a setting reads back as the name it was
    set with."""

    def __eq__(self, other: object) -> bool:
        if isinstance(other, str):
            return self.name == other.strip().upper()
        return int(self) == other

    def __ne__(self, other: object) -> bool:
        return not self.__eq__(other)

    def __hash__(self) -> int:
        return int.__hash__(self)

    def __str__(self) -> str:
        return self.name


E = TypeVar("E", bound=enum.IntEnum)


def integer(value: Any, argument: str) -> int:
    """An integral value as int: ints, integer-like objects (numpy integers) and floats with no
    fractional part; ValueError for a fraction or a non-finite float, TypeError otherwise."""
    if isinstance(value, float):
        if not math.isfinite(value) or not value.is_integer():
            raise ValueError("%s must be a whole number, not %r" % (argument, value))
        return int(value)
    if isinstance(value, (str, bytes)):
        raise TypeError("%s must be an integer, not %s" % (argument, type(value).__name__))
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError("%s must be an integer, not %s" % (argument, type(value).__name__)) from None


def real(value: Any, argument: str) -> float:
    """A real number as float; TypeError for text, complex numbers and other objects."""
    if isinstance(value, (str, bytes, complex)):
        raise TypeError("%s must be a real number, not %s" % (argument, type(value).__name__))
    try:
        return float(value)
    except TypeError:
        raise TypeError("%s must be a real number, not %s" % (argument, type(value).__name__)) from None


def text(value: Any, argument: str) -> str:
    if not isinstance(value, str):
        raise TypeError("%s must be a str, not %s" % (argument, type(value).__name__))
    return value


def lookup(table: Type[E], value: Any, argument: str) -> E:
    """The member of ``table`` that ``value`` names: a member, a name in any case, a member of
    another code set with the same name (ChannelId.INP1 as a trigger source is INP1 there), or
    a code inside the set. UnknownNameError for a name outside the set, ValueError for a code
    outside it."""
    if isinstance(value, table):
        return value
    if isinstance(value, (str, enum.Enum)):
        word = value if isinstance(value, str) else value.name
        member = table.__members__.get(word.strip().upper())
        if member is None:
            raise UnknownNameError(argument, value if isinstance(value, str) else word, list(table.__members__))
        return member
    number = integer(value, argument)
    found = table._value2member_map_.get(number)
    if found is None:
        codes = sorted(table._value2member_map_)
        raise ValueError("%s %d is not a code of %s (%s)" % (argument, number, table.__name__, ", ".join(
            "%s=%d" % (table._value2member_map_[c].name, c) for c in codes)))
    return found  # type: ignore[return-value]


def code(table: Type[enum.IntEnum], value: Any, argument: str) -> int:
    """The number of the code ``value`` names in ``table`` (see :func:`lookup`)."""
    if type(value) is int and value in table._value2member_map_:
        return value
    return int(lookup(table, value, argument))


def member(table: Type[E], value: Any) -> E:
    """The member of ``table`` with number ``value``, or the number itself when the set has no
    such member (an instrument may report a code the headers do not name; it still compares
    and converts as an int)."""
    return cast(E, table._value2member_map_.get(value, value))


_TYPECODES = {"double": "d", "float": "f", "int": "i", "int32_t": "i", "uint32_t": "I", "unsigned": "I",
              "uint16_t": "H", "int16_t": "h", "int8": "b", "int16": "h", "int32": "i"}


def new_array(kind: str, count: int) -> Any:
    """A zeroed one-dimensional array of ``count`` elements of C type ``kind``: numpy when
    installed, array.array otherwise."""
    typecode = _TYPECODES[kind]
    if numpy is not None:
        return numpy.zeros(count, dtype=typecode)
    return array.array(typecode, bytes(array.array(typecode).itemsize * count))


# The element type of a raw record by its data type code (INT8, INT16, INT32, REAL32, REAL64).
_RAW_TYPECODES = {0: "b", 1: "h", 2: "i", 3: "f", 4: "d"}


def raw_array(data_type: int, count: int) -> Any:
    """A zeroed array of ``count`` raw codes of the data type ``data_type`` (int8, int16,
    int32, float32 or float64): numpy when installed, array.array otherwise."""
    typecode = _RAW_TYPECODES.get(data_type, "d")
    if numpy is not None:
        return numpy.zeros(count, dtype=typecode)
    return array.array(typecode, bytes(array.array(typecode).itemsize * count))


def doubles_in(values: Any, argument: str) -> Any:
    """A contiguous float64 array of a one-dimensional sequence of real numbers (no copy when
    it already is one); ValueError for more dimensions, TypeError for complex or non-numbers."""
    if isinstance(values, array.array) and values.typecode == "d":
        return values
    if numpy is not None:
        found = numpy.asarray(values)
        if found.ndim != 1:
            raise ValueError("%s must be one-dimensional, not of shape %s" % (argument, found.shape))
        if found.dtype.kind not in "iuf":
            raise TypeError("%s must be real numbers, not %s" % (argument, found.dtype))
        return numpy.ascontiguousarray(found, dtype=numpy.float64)
    try:
        return array.array("d", values)
    except TypeError as exc:
        raise TypeError("%s must be a one-dimensional sequence of real numbers: %s" % (argument, exc)) from None


#: A transport's function: the C function's inputs in, (status, outputs...) out.
Function = Callable[..., Any]  # (status, outputs...) or, without outputs, the status


class Session(Protocol):
    """What a part needs of its Scope: the transport's functions, the handle, and the status
    check."""

    _fn: Mapping[str, Function]
    _handle: int

    def _status(self, status: Any, function: str, result: Any = ()) -> None: ...


G = TypeVar("G")
S = TypeVar("S")


class Setting(property, Generic[G, S]):
    """A property read as G and set from S (a code property reads as its enum and is set
    from a member, a name or a number). At run time a plain property: the typed access
    exists for checkers only."""

    def __init__(self, fget: Callable[[Any], G], fset: Callable[[Any, S], None], doc: Optional[str] = None):
        super().__init__(fget, fset, None, doc)
        self.__doc__ = doc  # a subclass's instance keeps its own text only when given it

    if TYPE_CHECKING:
        @overload
        def __get__(self, obj: None, owner: Any = None) -> "Setting[G, S]": ...

        @overload
        def __get__(self, obj: object, owner: Any = None) -> G: ...

        def __get__(self, obj: Any, owner: Any = None) -> Any: ...

        def __set__(self, obj: Any, value: S) -> None: ...


class Reading(property, Generic[G]):
    """A property that is only read, as G (setting it raises AttributeError)."""

    def __init__(self, fget: Callable[[Any], G], doc: Optional[str] = None):
        super().__init__(fget, None, None, doc)
        self.__doc__ = doc

    if TYPE_CHECKING:
        @overload
        def __get__(self, obj: None, owner: Any = None) -> "Reading[G]": ...

        @overload
        def __get__(self, obj: object, owner: Any = None) -> G: ...

        def __get__(self, obj: Any, owner: Any = None) -> Any: ...


class Part:
    """One part of a :class:`vqscope.Scope` (its timebase, trigger, ...): methods and
    properties that call the Scope's functions through its transport. A part has no state of
    its own; a misspelt attribute, read or set, raises AttributeError."""

    __slots__ = ("_scope",)
    _scope: Session

    def __init__(self, scope: Session):
        self._scope = scope

    def __repr__(self) -> str:
        return "<vqscope.%s of %r>" % (type(self).__name__, self._scope)


def fields(result: Any) -> Dict[str, Any]:
    """The outputs of a call as a dictionary (for a NamedTuple of outputs)."""
    return dict(result._asdict()) if hasattr(result, "_asdict") else {"value": result}


__all__ = ["Code", "CodeLike", "ArrayLike", "Function", "Part", "Reading", "Setting", "Session", "UnknownNameError", "code", "doubles_in",
           "integer", "lookup", "member", "new_array", "numpy", "raw_array", "real", "text", "Optional"]
