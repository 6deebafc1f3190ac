"""Python binding of the vqscope oscilloscope driver.

    import vqscope
    with vqscope.Scope("SIM VQ7312 VXI") as scope:
        print(scope.idn)
        scope.timebase.points = 2000
        scope.channel("INP1").coupling = "dc"
        volts, times = scope.read_waveform("REF1", vqscope.DataType.REAL64)

Every function of the headers is a typed method or property of :class:`Scope` or of one of its
parts (``scope.timebase``, ``scope.trigger``, ``scope.channel("INP2")``, ...), generated from
the headers' description; ``help()`` on any of them names the C function it calls. Codes are
:class:`Code` enums, taken as a member, a name in any case or a number; an unknown name raises
:class:`UnknownNameError`, a ValueError that lists the valid names. A negative status raises
:class:`Error` (status, function, message); a positive one that is not an answer issues a
:class:`DriverWarning` (``warnings.simplefilter("error", vqscope.DriverWarning)`` makes them
errors). ``vqscope.call(name, *inputs)`` calls any function by name and returns its outputs.
The same Scope drives an instrument through vqscope-server: ``vqscope.remote.connect(address)
.Scope(resource)``.
"""
from ._api import SIGNATURES  # noqa: F401
from ._base import Code, UnknownNameError
from ._core import (CONSTANTS, DATA_TYPE_BYTES, ERROR_NO_KEYWORD, ERROR_NO_MEMORY, ERROR_OPEN,  # noqa: F401
                    ERROR_OUT_OF_RANGE, SIMULATED, SUCCESS, TEXT_SIZE, ConnectionError, DriverWarning, Error,
                    Status, __version__, call, driver_revision, lib, lookup, message, status_text)
from ._surface import *  # noqa: F401,F403 - the code sets and result types
from ._surface import (CODE_SETS, MEMBERS, PART_ACCESSORS, ChannelId, DataType, Measurement,  # noqa: F401
                       OutputSource, TriggerOutput, TriggerSource)
from ._transport import LocalTransport, Transport  # noqa: F401
from .scope import Channel, Cursors, LimitReport, LimitTest, Preamble, Scope  # noqa: F401

INT8, INT16, INT32, REAL32, REAL64 = DataType.INT8, DataType.INT16, DataType.INT32, DataType.REAL32, DataType.REAL64


def cards() -> "list[tuple[str, int]]":
    """The cards the I/O library enumerates: (resource, interface type) of each, in its order.

    Calls ``vqscopeM_card`` for n = 1, 2, ... until it fails."""
    found: "list[tuple[str, int]]" = []
    n = 1
    while True:
        status, resource, interface = _core_transport().functions["vqscopeM_card"](n)
        if status < 0:
            return found
        found.append((resource, interface))
        n += 1


def _core_transport() -> Transport:
    from . import _core
    return _core._TRANSPORT


__all__ = ["Scope", "Channel", "Error", "DriverWarning", "UnknownNameError", "ConnectionError", "call", "lib",
           "message", "lookup", "SIGNATURES", "CONSTANTS", "ChannelId", "TriggerSource", "Measurement",
           "DataType", "TriggerOutput", "OutputSource", "Status", "Preamble", "Cursors", "LimitTest",
           "LimitReport", "Code", "CODE_SETS", "MEMBERS", "cards", "driver_revision", "status_text",
           "Transport", "LocalTransport", "__version__"]
