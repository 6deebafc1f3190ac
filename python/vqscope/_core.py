"""Loading the driver and calling its functions with status checking."""
import ctypes
import ctypes.util
import os

from ._api import SIGNATURES

SUCCESS = 0
ERROR_OPEN = -1
ERROR_OUT_OF_RANGE = -220
ERROR_NO_KEYWORD = -902
ERROR_NO_MEMORY = -903
TEXT_SIZE = 256

MESSAGES = {
    ERROR_OPEN: "the instrument could not be opened (or too few cards were found, or no I/O library)",
    ERROR_OUT_OF_RANGE: "a code or index argument is outside its table",
    ERROR_NO_KEYWORD: "a keyword argument or reply matches no expected keyword",
    ERROR_NO_MEMORY: "a working buffer could not be allocated",
}


def message(status):
    """A readable text for a status code."""
    if status in MESSAGES:
        return MESSAGES[status]
    if status < 0:
        return "I/O library error %d" % status
    return "success"


class Error(Exception):
    """A vqscope function returned a negative status."""

    def __init__(self, status, function):
        self.status = status
        self.function = function
        super().__init__("%s failed with status %d: %s" % (function, status, message(status)))


def _candidates():
    setting = os.environ.get("VQSCOPE_LIBRARY")
    if setting:
        yield setting
    here = os.path.dirname(os.path.abspath(__file__))
    for rel in ("../../build/src/libvqscope.so.3", "../../lib/libvqscope.so.3"):
        path = os.path.normpath(os.path.join(here, rel))
        if os.path.exists(path):
            yield path
    found = ctypes.util.find_library("vqscope")
    if found:
        yield found
    yield "libvqscope.so.3"


def load_library():
    """Loads libvqscope (VQSCOPE_LIBRARY names a path to use instead of the usual search) and
    sets the signature of every function."""
    errors = []
    for candidate in _candidates():
        try:
            lib = ctypes.CDLL(candidate)
            break
        except OSError as exc:
            errors.append(str(exc))
    else:
        raise OSError("libvqscope could not be loaded: " + "; ".join(errors))
    for name, (restype, argtypes, _names) in SIGNATURES.items():
        function = getattr(lib, name, None)
        if function is None:
            continue
        function.restype = restype
        function.argtypes = argtypes
    return lib


lib = load_library()


def call(name, *args):
    """Calls a driver function; raises Error for a negative status, else returns the status."""
    status = getattr(lib, name)(*args)
    if status < 0:
        raise Error(status, name)
    return status
