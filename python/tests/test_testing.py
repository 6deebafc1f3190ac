"""vqscope.testing.replay against a trace recorded here, through the trace library in front of
the stand-in I/O library.

Each recording and each replay runs in a process of its own: the driver keeps the first I/O
library it loads, and this test process has loaded the stand-in already. Every wait is for the
child's exit."""
import glob
import os
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON_DIR = os.path.dirname(HERE)
TOOLS_DIR = os.path.join(os.path.dirname(PYTHON_DIR), "tools")
BUILD = os.path.dirname(os.path.dirname(os.environ.get("VQSCOPE_LIBRARY", "")))
TRACE_DIR = os.path.join(BUILD, "trace")
STANDIN = os.path.join(BUILD, "vqlink", "libvqlink.so")
REPLAY_LIBRARY = os.path.join(BUILD, "replay", "libvqlink-replay.so")

pytestmark = pytest.mark.skipif(
    not all(os.path.exists(p) for p in (os.path.join(TRACE_DIR, "libvqlink-trace.so"), STANDIN, REPLAY_LIBRARY)),
    reason="needs VQSCOPE_LIBRARY in a build tree with the trace, stand-in and replay libraries")

# The user's script: one setting, one query of it.
USER_SCRIPT = """
def measure(scope, time_span):
    scope.time_span = time_span
    return scope.time_span
"""

# The stand-in behind the trace library, with the instrument registered.
STANDIN_SETUP = """
import ctypes, os, sys
sys.path[:0] = [{python_dir!r}, {tools_dir!r}]

class Config(ctypes.Structure):
    _fields_ = [("model", ctypes.c_uint32), ("interface_type", ctypes.c_uint16), ("revision", ctypes.c_float),
                ("block_buffer_addr", ctypes.c_uint32), ("maximum_transfer_size", ctypes.c_uint32),
                ("upload_buffer_size", ctypes.c_uint32), ("download_buffer_size", ctypes.c_uint32),
                ("memory_size", ctypes.c_uint32), ("timeout", ctypes.c_int32)]

ctypes.CDLL("libvqlink.so")  # the trace library, before the stand-in it forwards to
standin = ctypes.CDLL(os.environ["VQLINK_TRACE_LIBRARY"])
standin.vqlinkctl_default_config.restype = Config
standin.vqlinkctl_default_config.argtypes = [ctypes.c_uint32]
config = standin.vqlinkctl_default_config(0x12000101)
assert standin.vqlinkctl_register(b"PXI0::1::INSTR", ctypes.byref(config)) == 0
import vqscope
"""

RECORD = STANDIN_SETUP + """
{user_script}
with vqscope.Scope("PXI0::1::INSTR") as scope:
    scope.time_span = 2e-6
    standin.vqlinkctl_set_answer(standin.vqlinkctl_handle(b"PXI0::1::INSTR"), b"SWE:TIME?", b"2e-06")
    scope.time_span = 1e-6
    print(measure(scope, 2e-6))
"""

# Replays TRACE around the user's script with the stand-in out of reach; prints what it got, or
# the ReplayError's report after "REPLAY ERROR".
REPLAY = """
import ctypes, sys
sys.path[:0] = [{python_dir!r}, {tools_dir!r}]
import vqscope
from vqscope.testing import ReplayError, replay
{user_script}
try:
    with replay({trace!r}, strict={strict!r}) as session:
        with vqscope.Scope("PXI0::1::INSTR") as scope:
            {body}
    io = ctypes.CDLL("libvqlink.so", mode=ctypes.RTLD_GLOBAL)
    assert hasattr(io, "vqreplay_load") and not hasattr(io, "vqlinkctl_register"), "not the replay library"
except ReplayError as error:
    print("REPLAY ERROR")
    print(error)
"""

RECORDED_BODY = "scope.time_span = 2e-6; scope.time_span = 1e-6; print(measure(scope, 2e-6))"


def run(script, **env):
    environment = dict(os.environ, **env)
    done = subprocess.run([sys.executable, "-c", script], env=environment, capture_output=True, text=True,
                          timeout=120, check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    return done.stdout


@pytest.fixture(scope="module")
def trace(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("replay") / "session.jsonl")
    out = run(RECORD.format(python_dir=PYTHON_DIR, tools_dir=TOOLS_DIR, user_script=USER_SCRIPT),
              LD_LIBRARY_PATH=TRACE_DIR, VQLINK_TRACE_LIBRARY=STANDIN, VQLINK_TRACE_FILE=path)
    assert out.strip() == "2e-06"
    with open(path) as f:
        assert '"command":"SWE:TIME 1e-06"' in f.read()
    return path


def replay_script(trace, body, strict=True):
    return run(REPLAY.format(python_dir=PYTHON_DIR, tools_dir=TOOLS_DIR, user_script=USER_SCRIPT, trace=trace, strict=strict, body=body),
               LD_LIBRARY_PATH="", VQSCOPE_REPLAY_LIBRARY=REPLAY_LIBRARY)


def test_strict_replay_gives_the_recorded_answers_without_the_stand_in(trace):
    assert replay_script(trace, RECORDED_BODY) == "2e-06\n"


@pytest.mark.parametrize("body, names", [
    # one other setting: the call is named with what was recorded and what was sent
    ("scope.time_span = 2e-6; scope.time_span = 3e-6; print(measure(scope, 2e-6))",
     ['expected (trace line', 'send flag=0 "SWE:TIME 1e-06"', 'actual: send flag=0 "SWE:TIME 3e-06"']),
    # the program stops early: its close comes where the trace goes on, and the rest is unused
    ("scope.time_span = 2e-6",
     ["another operation", "expected (trace line 8): model", "actual: remove",
      'unused (trace line 9): h=4096 send flag=0 "SWE:TIME 1e-06"', "recorded unused (strict mode)"]),
])
def test_strict_replay_names_what_the_program_did_differently(trace, body, names):
    out = replay_script(trace, body)
    assert out.startswith("REPLAY ERROR\n"), out
    for name in names:
        assert name in out, out


def test_lenient_replay_answers_a_reordered_program(trace):
    body = "print(scope.time_span); scope.time_span = 1e-6; scope.time_span = 2e-6"
    assert replay_script(trace, body, strict=False) == "2e-06\n"
    out = replay_script(trace, body)
    assert out.startswith("REPLAY ERROR\n") and "mismatch at call" in out, out


@pytest.mark.parametrize("damage, reason", [
    (lambda text: text[:-7], "truncated (the last line has no line end)"),
    (lambda text: text.replace('"vqlink_trace":1', '"vqlink_trace":9', 1), "newer than this reader"),
    (lambda text: "", "empty trace"),
])
def test_unusable_trace_is_refused_with_its_reason(trace, tmp_path, damage, reason):
    with open(trace) as f:
        text = f.read()
    broken = tmp_path / "broken.jsonl"
    broken.write_text(damage(text))
    out = replay_script(str(broken), RECORDED_BODY)
    assert out.startswith("REPLAY ERROR\n") and "cannot be replayed" in out and reason in out, out


# The installed package, with nothing in the environment that points at the build: it must find
# the replay library the build installed beside it, and the driver must then use it.
INSTALLED = """
import ctypes, os, sys
sys.path[:0] = [{site!r}]
import vqscope
from vqscope.testing import ReplayError, replay, replay_library
assert os.path.realpath(vqscope.__file__).startswith({prefix!r}), vqscope.__file__
print(os.path.realpath(replay_library()._name))
{user_script}
with replay({trace!r}) as session:
    with vqscope.Scope("PXI0::1::INSTR") as scope:
        {body}
"""


@pytest.fixture(scope="module")
def installed_prefix(tmp_path_factory):
    cmake = shutil.which("cmake")
    if cmake is None:
        pytest.skip("needs cmake to install the build")
    prefix = os.path.realpath(str(tmp_path_factory.mktemp("installed") / "prefix"))
    done = subprocess.run([cmake, "--install", BUILD, "--prefix", prefix], capture_output=True, text=True,
                          timeout=300, check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    return prefix


def test_an_installed_package_finds_the_installed_replay_library_unaided(trace, installed_prefix, tmp_path):
    # The directory the package is installed in (an install may add a path file in another).
    sites = [os.path.dirname(os.path.dirname(found)) for found in
             glob.glob(os.path.join(installed_prefix, "lib*", "python3*", "*-packages", "vqscope", "__init__.py"))]
    libraries = glob.glob(os.path.join(installed_prefix, "lib*", "**", "vqlink-replay", "libvqlink-replay.so"),
                          recursive=True)
    assert len(sites) == 1 and len(libraries) == 1, (sites, libraries)
    script = INSTALLED.format(site=sites[0], prefix=installed_prefix, user_script=USER_SCRIPT, trace=trace,
                              body=RECORDED_BODY)
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("VQSCOPE_REPLAY_LIBRARY", "VQSCOPE_LIBRARY", "PYTHONPATH", "LD_LIBRARY_PATH")}
    done = subprocess.run([sys.executable, "-c", script], env=environment, cwd=str(tmp_path), capture_output=True,
                          text=True, timeout=120, check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    assert done.stdout.splitlines() == [os.path.realpath(libraries[0]), "2e-06"], done.stdout + done.stderr


def test_a_named_replay_library_that_does_not_load_is_an_error(tmp_path):
    script = ("import sys\nsys.path[:0] = [{python_dir!r}, {tools_dir!r}]\n"
              "from vqscope.testing import replay_library\n"
              "try:\n    replay_library()\nexcept OSError as error:\n    print(error)\n"
              ).format(python_dir=PYTHON_DIR, tools_dir=TOOLS_DIR)
    missing = str(tmp_path / "libvqlink-replay.so")
    out = run(script, VQSCOPE_REPLAY_LIBRARY=missing, LD_LIBRARY_PATH="")
    assert out.startswith("the replay library could not be loaded from VQSCOPE_REPLAY_LIBRARY=" + missing), out


ROOT = os.path.dirname(PYTHON_DIR)


def _readme_replay_example():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    section = text.split("\n## Testing your program without the card\n", 1)[1].split("\n## ", 1)[0]
    examples = re.findall(r"```python\n(.*?)```", section, re.S)
    assert len(examples) == 1, "the README's replay section has no single Python example"
    return examples[0]


# Records what the README's example test does, on the stand-in: its replay() does nothing
# while recording, and the stand-in is told the time span it was set to once the scope is open.
RECORD_README = STANDIN_SETUP + """
import contextlib, vqscope.testing
class Scripted(vqscope.Scope):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        standin.vqlinkctl_set_answer(standin.vqlinkctl_handle(b"PXI0::1::INSTR"), b"SWE:TIME?", b"2e-06")
vqscope.Scope = Scripted
vqscope.testing.replay = lambda path, strict=True: contextlib.nullcontext()
exec(compile({code!r}, "README.md", "exec"))
test_time_span()
"""

# The example as written, run in a directory holding the trace where it says, with only the
# replay library to be found.
REPLAY_README = """
import ctypes, os, sys
sys.path[:0] = [{python_dir!r}, {tools_dir!r}]
exec(compile({code!r}, "README.md", "exec"))
test_time_span()
io = ctypes.CDLL("libvqlink.so", mode=os.RTLD_NOLOAD | os.RTLD_NOW)  # the one the driver loaded
assert hasattr(io, "vqreplay_load") and not hasattr(io, "vqlinkctl_register"), "not the replay library"
print("replayed")
"""


def test_the_readme_python_example_runs_as_written(tmp_path):
    code = _readme_replay_example()
    match = re.search(r'replay\("([^"]+)"', code)
    assert match, code
    trace_path = tmp_path / match.group(1)
    trace_path.parent.mkdir(parents=True)
    run(RECORD_README.format(python_dir=PYTHON_DIR, tools_dir=TOOLS_DIR, code=code),
        LD_LIBRARY_PATH=TRACE_DIR, VQLINK_TRACE_LIBRARY=STANDIN, VQLINK_TRACE_FILE=str(trace_path))
    assert '"command":"SWE:TIME?"' in trace_path.read_text()
    done = subprocess.run([sys.executable, "-c", REPLAY_README.format(python_dir=PYTHON_DIR, tools_dir=TOOLS_DIR,
                                                                      code=code)],
                          env=dict(os.environ, LD_LIBRARY_PATH="", VQSCOPE_REPLAY_LIBRARY=REPLAY_LIBRARY),
                          cwd=str(tmp_path), capture_output=True, text=True, timeout=120, check=False)
    assert done.returncode == 0 and done.stdout == "replayed\n", done.stdout + done.stderr
