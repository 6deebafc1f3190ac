"""Testing programs that use vqscope without the card: replaying a recorded I/O trace.

Record a session once on the instrument, with the trace library in front of the maker's I/O
library (see docs/trace-format.md), then replay it in tests::

    from vqscope.testing import replay

    def test_my_script():
        with replay("tests/data/session.jsonl"):
            assert my_script.measure("PXI0::1::INSTR") == 0.25

or with the pytest fixture (``pytest_plugins = ["vqscope.testing"]`` in conftest.py, or import
``vqscope_replay`` into the test module)::

    def test_my_script(vqscope_replay):
        vqscope_replay("tests/data/session.jsonl")
        assert my_script.measure("PXI0::1::INSTR") == 0.25

In strict mode (the default) every I/O call must match the next recorded call on its handle;
leaving the block raises ReplayError for a mismatch or for recorded calls never replayed. In
lenient mode queries are answered by the last recorded reply to the same command, settings are
accepted, and only a call the trace cannot answer fails.

Limitation: the driver loads its I/O library once per process, by the name libvqlink.so, at
the first hardware call. ``replay`` loads the replay library under that name first, so it must
run before anything in the process opens a hardware resource (simulated "SIM" resources do not
count). If another I/O library is already loaded, ``replay`` raises RuntimeError; run such a
test in a process of its own. Traces can be replayed one after another in one process.
"""
import contextlib
import ctypes
import os
import sysconfig
from typing import Any, Callable, Iterator, List, Optional, TypeVar, Union, cast

from ._core import _prefix_of_package

__all__ = ["ReplayError", "replay", "replay_library", "vqscope_replay"]

_REPLAY_LOADED: Optional[ctypes.CDLL] = None
PathLike = Union[str, "os.PathLike[str]"]


class ReplayError(AssertionError):
    """The program under test did not do what the trace recorded (or the trace is unusable)."""

    def __init__(self, message: str, report: str = "", failures: int = 0):
        self.report = report
        self.failures = failures
        super().__init__(message + ("\n" + report if report else ""))


_REPLAY_NAME = "libvqlink-replay.so"


def _candidates() -> Iterator[str]:
    """Where the replay library may be: beside the prefix the package is installed in
    (PREFIX/<libdir>/vqlink-replay, where the build installs it), a build tree named build beside
    the source tree's python/ directory, and last the dynamic linker's own search."""
    prefix = _prefix_of_package()
    if prefix is not None:
        multiarch = sysconfig.get_config_var("MULTIARCH")
        for libdir in ["lib"] + (["lib/" + multiarch] if multiarch else []) + ["lib64"]:
            path = os.path.join(prefix, libdir, "vqlink-replay", _REPLAY_NAME)
            if os.path.exists(path):
                yield path
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.normpath(os.path.join(here, "..", "..", "build", "replay", _REPLAY_NAME))
    if os.path.exists(path):
        yield path
    yield _REPLAY_NAME


def _bind(lib: ctypes.CDLL) -> ctypes.CDLL:
    lib.vqreplay_load.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p]
    lib.vqreplay_load.restype = ctypes.c_int
    lib.vqreplay_finish.argtypes = []
    lib.vqreplay_finish.restype = ctypes.c_int
    for name in ("vqreplay_mismatches", "vqreplay_unused"):
        getattr(lib, name).argtypes = []
        getattr(lib, name).restype = ctypes.c_size_t
    lib.vqreplay_diagnostics.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
    lib.vqreplay_diagnostics.restype = ctypes.c_size_t
    return lib


def replay_library() -> ctypes.CDLL:
    """Loads the replay library so that the driver's search for libvqlink.so finds it.

    VQSCOPE_REPLAY_LIBRARY, when set, names the file to load and nothing else is tried.
    Otherwise the library installed with the package (PREFIX/lib/vqlink-replay when the package
    lies in PREFIX/lib/python3/dist-packages), a build tree beside the source tree, and last the
    dynamic linker's search. Raises RuntimeError when another I/O library is already loaded in
    this process."""
    global _REPLAY_LOADED
    if _REPLAY_LOADED is not None:
        return _REPLAY_LOADED
    try:
        present = ctypes.CDLL("libvqlink.so", mode=os.RTLD_NOLOAD | os.RTLD_NOW)
    except OSError:
        present = None
    if present is not None:
        if not hasattr(present, "vqreplay_load"):
            raise RuntimeError("another I/O library (libvqlink.so) is already loaded in this process; the driver "
                               "keeps the first one it loads, so replay must start before the first hardware "
                               "open; run this test in a process of its own")
        _REPLAY_LOADED = _bind(present)
        return _REPLAY_LOADED
    setting = os.environ.get("VQSCOPE_REPLAY_LIBRARY")
    if setting:
        # A library that was asked for and cannot be loaded is an error, not a reason to take another.
        try:
            _REPLAY_LOADED = _bind(ctypes.CDLL(setting))
        except OSError as exc:
            raise OSError("the replay library could not be loaded from VQSCOPE_REPLAY_LIBRARY=%s: %s"
                          % (setting, exc)) from None
        return _REPLAY_LOADED
    errors: List[str] = []
    for candidate in _candidates():
        try:
            _REPLAY_LOADED = _bind(ctypes.CDLL(candidate))
            return _REPLAY_LOADED
        except OSError as exc:
            errors.append(str(exc))
    raise OSError("the replay library %s could not be loaded (set VQSCOPE_REPLAY_LIBRARY to its path): %s"
                  % (_REPLAY_NAME, "; ".join(errors)))


def _diagnostics(lib: ctypes.CDLL) -> str:
    size: int = lib.vqreplay_diagnostics(None, 0)
    buffer = ctypes.create_string_buffer(size + 1)
    lib.vqreplay_diagnostics(buffer, size + 1)
    return str(buffer.value.decode("latin-1"))


class Replay:
    """The replay in progress: counts so far and the diagnostics written."""

    def __init__(self, lib: ctypes.CDLL, path: str, strict: bool):
        self._lib = lib
        self.path = path
        self.strict = strict

    @property
    def mismatches(self) -> int:
        """Calls that did not match the trace so far."""
        return int(self._lib.vqreplay_mismatches())

    @property
    def unused(self) -> int:
        """Recorded calls not replayed yet."""
        return int(self._lib.vqreplay_unused())

    @property
    def report(self) -> str:
        """The diagnostics written so far."""
        return _diagnostics(self._lib)


@contextlib.contextmanager
def replay(path: PathLike, strict: bool = True) -> Iterator[Replay]:
    """Answers every hardware I/O call inside the block from the trace at ``path``.

    Raises ReplayError when the trace cannot be read, and on leaving the block when a call did
    not match (or, in strict mode, recorded calls were never replayed). An error raised inside
    the block after a mismatch becomes a ReplayError too, chained to it."""
    lib = replay_library()
    if lib.vqreplay_load(os.fsencode(os.fspath(path)), 1 if strict else 0, None) < 0:
        raise ReplayError("the trace %s cannot be replayed" % os.fspath(path), _diagnostics(lib))
    session = Replay(lib, os.fspath(path), strict)
    recorded = lib.vqreplay_unused()
    try:
        yield session
    except Exception as exc:
        # A mismatch makes the driver fail too; the trace's account of it is what the test needs.
        mismatches = lib.vqreplay_mismatches()
        failures = lib.vqreplay_finish()
        if mismatches:
            raise ReplayError("replay of %s failed: %d mismatched or unused call(s)" % (session.path, failures),
                              _diagnostics(lib), failures) from exc
        raise
    except BaseException:
        lib.vqreplay_finish()
        raise
    untouched = recorded != 0 and lib.vqreplay_unused() == recorded and lib.vqreplay_mismatches() == 0
    failures = lib.vqreplay_finish()
    if failures:
        hint = (" (no call reached the replay library: was another I/O library loaded, or did loading one fail, "
                "before replay started?)" if untouched else "")
        raise ReplayError("replay of %s failed: %d mismatched or unused call(s)%s" % (session.path, failures, hint),
                          _diagnostics(lib), failures)


pytest: Any
try:
    import pytest
except ImportError:  # the module works without pytest; only the fixture needs it
    pytest = None

if pytest is not None:
    _F = TypeVar("_F", bound=Callable[..., Any])
    _fixture = cast(Callable[[_F], _F], pytest.fixture)

    @_fixture
    def vqscope_replay() -> Iterator[Callable[..., Replay]]:
        """Starts a replay for one test: ``vqscope_replay(path, strict=True)`` returns the Replay;
        the test fails at teardown on a mismatch or, in strict mode, on unused recorded calls."""
        with contextlib.ExitStack() as stack:
            yield lambda path, strict=True: stack.enter_context(replay(path, strict))
