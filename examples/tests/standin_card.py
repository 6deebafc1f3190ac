"""Runs an example against an emulated card: registers RESOURCE in the stand-in I/O library with
fixed answers, then runs the example in this process.

    standin_card.py RESOURCE EXAMPLE.py ARGS...

Run it with the trace library first on LD_LIBRARY_PATH and VQLINK_TRACE_LIBRARY naming the
stand-in, so that the example's session is recorded. The answers are the card's state after the
example's settings: 2000 points over 10 us."""
import ctypes
import os
import runpy
import sys

ANSWERS = {b"*IDN?": b"VQAR,VQ7311,PXI-1234,2.1", b"SWE:POIN?": b"2000", b"SWE:TIME?": b"1e-05",
           b"SWE:CLOC:FREQ?": b"2e+08"}


class Config(ctypes.Structure):
    _fields_ = [("model", ctypes.c_uint32), ("interface_type", ctypes.c_uint16), ("revision", ctypes.c_float),
                ("block_buffer_addr", ctypes.c_uint32), ("maximum_transfer_size", ctypes.c_uint32),
                ("upload_buffer_size", ctypes.c_uint32), ("download_buffer_size", ctypes.c_uint32),
                ("memory_size", ctypes.c_uint32), ("timeout", ctypes.c_int32)]


resource = sys.argv[1]
ctypes.CDLL("libvqlink.so", mode=ctypes.RTLD_GLOBAL)   # the trace library, loaded before the stand-in
standin = ctypes.CDLL(os.environ["VQLINK_TRACE_LIBRARY"])
standin.vqlinkctl_default_config.restype = Config
standin.vqlinkctl_default_config.argtypes = [ctypes.c_uint32]
config = standin.vqlinkctl_default_config(0x12000101)
if standin.vqlinkctl_register(resource.encode(), ctypes.byref(config)) != 0:
    sys.exit("the stand-in refused to register %s" % resource)

sys.argv = sys.argv[2:]
import vqscope  # noqa: E402

# The stand-in takes answers per open handle: give them as soon as the example has opened it.
original_init = vqscope.Scope.__init__


def init_then_answer(self, *args, **kwargs):
    original_init(self, *args, **kwargs)
    handle = standin.vqlinkctl_handle(resource.encode())
    for query, reply in ANSWERS.items():
        standin.vqlinkctl_set_answer(handle, query, reply)


vqscope.Scope.__init__ = init_then_answer
runpy.run_path(sys.argv[0], run_name="__main__")
