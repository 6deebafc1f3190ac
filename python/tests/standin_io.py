"""The stand-in I/O library that the driver loads in the build tree, with the signatures of its
control functions that the binding's tests use."""
import ctypes

import pytest


class Config(ctypes.Structure):
    """A card's configuration as the stand-in registers it."""
    _fields_ = [("model", ctypes.c_uint32), ("interface_type", ctypes.c_uint16), ("revision", ctypes.c_float),
                ("block_buffer_addr", ctypes.c_uint32), ("maximum_transfer_size", ctypes.c_uint32),
                ("upload_buffer_size", ctypes.c_uint32), ("download_buffer_size", ctypes.c_uint32),
                ("memory_size", ctypes.c_uint32), ("timeout", ctypes.c_int32)]


class Event(ctypes.Structure):
    """One operation of the stand-in's log."""
    _fields_ = [("kind", ctypes.c_int), ("flag", ctypes.c_int), ("format", ctypes.c_char_p),
                ("text", ctypes.POINTER(ctypes.c_char)), ("length", ctypes.c_uint32), ("address", ctypes.c_uint32),
                ("count", ctypes.c_uint32), ("result", ctypes.c_int)]


def library():
    """The stand-in the driver loads, or a skip where the library path holds another."""
    try:
        io = ctypes.CDLL("libvqlink.so")
    except OSError:
        pytest.skip("no I/O library on the library path")
    if not hasattr(io, "vqlinkctl_register"):
        pytest.skip("the I/O library on the library path is not the stand-in")
    io.vqlinkctl_default_config.restype = Config
    io.vqlinkctl_default_config.argtypes = [ctypes.c_uint32]
    io.vqlinkctl_event_count.restype = ctypes.c_size_t
    io.vqlinkctl_event_at.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.POINTER(Event)]
    return io
