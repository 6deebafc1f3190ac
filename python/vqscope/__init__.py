"""Python binding of the vqscope oscilloscope driver.

    import vqscope
    with vqscope.Scope("SIM VQ7312 VXI") as scope:
        print(scope.idn)
        volts, times = scope.read_waveform("REF1", vqscope.DataType.REAL64)

Names (channels, trigger sources, measurements, data types, status codes) come from the library
itself and are looked up in any case; an unknown one raises :class:`UnknownNameError`, a
ValueError that lists the valid names. Every C function is available with its signature as
``vqscope.lib.<name>``; ``vqscope.call`` calls one, raises :class:`Error` (status, function,
message) for a negative status and issues a :class:`DriverWarning` for a positive one. To make
those warnings errors: ``warnings.simplefilter("error", vqscope.DriverWarning)``.
"""
from ._api import SIGNATURES  # noqa: F401
from ._core import (CONSTANTS, DATA_TYPE_BYTES, ERROR_NO_KEYWORD, ERROR_NO_MEMORY, ERROR_OPEN,  # noqa: F401
                    ERROR_OUT_OF_RANGE, SIMULATED, SUCCESS, TEXT_SIZE, ChannelId, DataType, DriverWarning,
                    Error, Measurement, OutputSource, Status, TriggerOutput, TriggerSource, UnknownNameError,
                    __version__, call, driver_revision, lib, lookup, message)
from .scope import Channel, Cursors, LimitReport, LimitTest, Preamble, Scope  # noqa: F401

INT8, INT16, INT32, REAL32, REAL64 = DataType.INT8, DataType.INT16, DataType.INT32, DataType.REAL32, DataType.REAL64

__all__ = ["Scope", "Channel", "Error", "DriverWarning", "UnknownNameError", "call", "lib", "message",
           "lookup", "SIGNATURES", "CONSTANTS", "ChannelId", "TriggerSource", "Measurement", "DataType",
           "TriggerOutput", "OutputSource", "Status", "Preamble", "Cursors", "LimitTest", "LimitReport",
           "driver_revision", "__version__"]
