"""Python binding of the vqscope oscilloscope driver.

    import vqscope
    with vqscope.Scope("SIM VQ7312 VXI") as scope:
        print(scope.idn)
        volts, times = scope.read_waveform(8)

Every C function is available with its signature as ``vqscope.lib.<name>``; ``vqscope.call``
calls one and raises ``vqscope.Error`` (status, function, message) for a negative status.
"""
from ._core import (ERROR_NO_KEYWORD, ERROR_NO_MEMORY, ERROR_OPEN, ERROR_OUT_OF_RANGE, SUCCESS,  # noqa: F401
                    TEXT_SIZE, Error, call, lib, message)
from ._api import SIGNATURES  # noqa: F401
from .scope import Channel, Scope  # noqa: F401

__all__ = ["Scope", "Channel", "Error", "call", "lib", "message", "SIGNATURES"]
