"""Recording the panel's I/O session through the trace library.

The trace library stands in for libvqlink.so and records every call from the moment the
driver loads it, so recording is chosen when the panel starts: `--record TRACE` starts the
panel again (exec, same process id) with the trace library first on the library path, the
real I/O library behind it, and the trace file named. A simulated instrument makes no I/O
calls, so its sessions leave a trace of the header alone."""
import ctypes
import os
import sys

MARK = "VQSCOPE_PANEL_RECORDING"  # set in the restarted panel: recording is on, to this file


class RecordingError(Exception):
    pass


def _loaded_path(name):
    """The path the dynamic linker loaded @p name from (it must be loaded)."""
    with open("/proc/self/maps", encoding="utf-8", errors="replace") as maps:
        for line in maps:
            path = line.split(None, 5)[-1].strip() if len(line.split(None, 5)) == 6 else ""
            if os.path.basename(path) == name or os.path.basename(path).startswith(name + "."):
                return path
    return None


def real_io_library():
    """The I/O library the driver would load now: VQLINK_TRACE_LIBRARY if set, else the
    libvqlink.so the dynamic linker finds."""
    named = os.environ.get("VQLINK_TRACE_LIBRARY")
    if named:
        return named
    try:
        ctypes.CDLL("libvqlink.so")
    except OSError as exc:
        raise RecordingError("no I/O library to record in front of (%s)" % exc)
    path = _loaded_path("libvqlink.so")
    if path is None:
        raise RecordingError("libvqlink.so was loaded but its file is not known")
    return os.path.realpath(path)


def start(trace, trace_dir=None):
    """Returns the trace's absolute path once the panel runs under the trace library; restarts
    the process under it the first time (never returns then)."""
    trace = os.path.abspath(trace)
    if os.environ.get(MARK) == trace:
        return trace  # this is the restarted panel
    trace_dir = trace_dir or os.environ.get("VQSCOPE_PANEL_TRACE_DIR")
    if not trace_dir or not os.path.isfile(os.path.join(trace_dir, "libvqlink.so")):
        raise RecordingError("the trace library (libvqlink.so of the trace directory) is not at %s: "
                             "give its directory with --trace-library" % trace_dir)
    if not os.path.isdir(os.path.dirname(trace)):
        raise RecordingError("%s: no such directory" % os.path.dirname(trace))
    real = real_io_library()
    if os.path.samefile(real, os.path.join(trace_dir, "libvqlink.so")):
        raise RecordingError("the I/O library found is the trace library itself; set VQLINK_TRACE_LIBRARY")
    library_path = [os.path.abspath(trace_dir)] + [p for p in os.environ.get("LD_LIBRARY_PATH", "").split(":") if p]
    env = dict(os.environ, LD_LIBRARY_PATH=":".join(library_path), VQLINK_TRACE_LIBRARY=real,
               VQLINK_TRACE_FILE=trace, **{MARK: trace})
    sys.stdout.flush()
    sys.stderr.flush()
    os.execve(sys.executable, [sys.executable] + sys.orig_argv[1:], env)
