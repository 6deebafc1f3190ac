"""Shared set-up of the binding's tests: the package from this source tree, and a fresh
simulated instrument per test, opened in this process and, where the build tree has
vqscope-server, through a server as well.

Tests that take the ``scope`` or ``open_scope`` fixture run once per transport ("local",
"remote"); a test marked ``local_only`` (ctypes, the old pointer form of ``vqscope.call``,
threads sharing one loaded library) runs in process only."""
import os
import secrets
import subprocess
import sys
import threading
import warnings

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PYTHON_DIR = os.path.join(ROOT, "python")
for path in (os.path.join(ROOT, "tools"), PYTHON_DIR):
    if path not in sys.path:
        sys.path.insert(0, path)

import vqscope  # noqa: E402

TRANSPORTS = ("local", "remote")
# Only guards against a hang: the wait ends on the server's first line long before.
GUARD_SECONDS = 120


def pytest_configure(config):
    config.addinivalue_line("markers", "local_only: the test only makes sense with the driver in this process")


def pytest_generate_tests(metafunc):
    if "transport" in metafunc.fixturenames:
        local_only = metafunc.definition.get_closest_marker("local_only") is not None
        metafunc.parametrize("transport", ["local"] if local_only else list(TRANSPORTS), scope="session")


def _build_file(*relative):
    library = os.environ.get("VQSCOPE_LIBRARY")
    return os.path.join(os.path.dirname(os.path.dirname(library)), *relative) if library else None


def server_program():
    """The build tree's vqscope-server: VQSCOPE_SERVER, else beside the driver being tested."""
    program = os.environ.get("VQSCOPE_SERVER") or _build_file("server", "vqscope-server")
    return program if program and os.access(program, os.X_OK) else None


class Server:
    """vqscope-server on 127.0.0.1, port 0, with its token in a file of mode 0600; its address
    is the one it prints once it listens."""

    def __init__(self, program, directory):
        self.token = secrets.token_hex(24)
        token_file = os.path.join(directory, "token")
        descriptor = os.open(token_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        with os.fdopen(descriptor, "w") as f:
            f.write(self.token + "\n")
        self.proc = subprocess.Popen([program, "--listen", "127.0.0.1:0", "--token-file", token_file],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.log = []
        # The log is drained all the time, so that a chatty server never blocks on its pipe.
        self._reader = threading.Thread(target=lambda: self.log.extend(self.proc.stderr), daemon=True)
        self._reader.start()
        prefix = "vqscope-server listening on "
        self.address = None
        for line in self.proc.stdout:
            if line.startswith(prefix):
                self.address = line[len(prefix):].split()[0]
                break
        if self.address is None:
            self.stop()
            raise RuntimeError("vqscope-server did not start: %s" % "".join(self.log))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        status = self.proc.wait(timeout=GUARD_SECONDS)
        self._reader.join(timeout=GUARD_SECONDS)
        return status


@pytest.fixture(scope="session")
def server(tmp_path_factory):
    program = server_program()
    if program is None:
        pytest.skip("vqscope-server is not built in this build tree")
    pytest.importorskip("grpc")
    if not os.environ.get("VQSCOPE_RPC_PATH") and _build_file("server", "python"):
        os.environ["VQSCOPE_RPC_PATH"] = _build_file("server", "python")
    started = Server(program, str(tmp_path_factory.mktemp("server")))
    yield started
    assert started.stop() == 0, "".join(started.log)


@pytest.fixture(scope="session")
def client(transport, request):
    """None in process; a connection to the test server for "remote"."""
    if transport == "local":
        yield None
        return
    import vqscope.remote
    found = request.getfixturevalue("server")
    with vqscope.remote.connect(found.address, token=found.token) as connected:
        yield connected


@pytest.fixture
def open_scope(client):
    """Opens a vqscope.Scope through the test's transport (closed after the test)."""
    opened = []

    def open_(resource="SIM VQ7312 VXI", *args, **kwargs):
        made = vqscope.Scope(resource, *args, **kwargs) if client is None else client.Scope(resource, *args, **kwargs)
        opened.append(made)
        return made
    yield open_
    for made in opened:
        made.close()


@pytest.fixture
def scope(open_scope):
    """The simulated four-input VXI card, freshly reset."""
    with open_scope("SIM VQ7312 VXI") as opened:
        yield opened


@pytest.fixture
def call(client):
    """vqscope.call through the test's transport: any function by name, its outputs."""
    return vqscope.call if client is None else client.call


@pytest.fixture
def no_warnings():
    """Turns every DriverWarning into an error for the test's duration."""
    with warnings.catch_warnings():
        warnings.simplefilter("error", vqscope.DriverWarning)
        yield
