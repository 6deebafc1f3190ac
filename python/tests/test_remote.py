"""vqscope.remote, the client of vqscope-server: functions by name, errors as in-process,
sessions that end with their client, and records through shared memory from a server on this
host's unix socket. Skipped where the build made no server (no gRPC, or a sanitizer build)."""
import array
import gc
import importlib.abc
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "python"))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))

import serverproc  # noqa: E402

if not serverproc.configure():
    pytest.skip("vqscope-server is not built in this build tree", allow_module_level=True)

grpc = pytest.importorskip("grpc")
import vqscope  # noqa: E402
import vqscope.remote  # noqa: E402

numpy = pytest.importorskip("numpy")


@pytest.fixture(scope="module")
def server():
    with serverproc.ServerProcess() as s:
        yield s
        assert s.stop() == 0


def test_functions_by_name_take_inputs_in_header_order(server):
    with vqscope.remote.connect(server.address, token=server.token) as client:
        assert client.call("vqscopeM_channel_int_to_string", 9) == "REF2"
        assert client.call("vqscopeM_channel_string_to_int", "CALC3") == 6
        with pytest.raises(TypeError):
            client.call("vqscopeM_channel_int_to_string", 1, 2)
        with pytest.raises(vqscope.Error) as info:
            client.call("vqscopeM_channel_int_to_string", 12)
        assert info.value.status == -220 and info.value.function == "vqscopeM_channel_int_to_string"
        with client.Scope("SIM VQ7311 LAN") as scope:
            assert isinstance(scope, vqscope.Scope)
            # In/out arguments go both ways: the record length handed in is stepped and handed back.
            points, _flags = scope.call("vqscopeM_horizontal_range_increment", 1, 1000, 1000)
            assert points > 0
            assert scope.inputs == 2 and scope.simulated


def test_a_refused_token_and_an_unreachable_server_are_connection_errors(server):
    with pytest.raises(vqscope.ConnectionError):
        vqscope.remote.connect(server.address, token="not-the-token")
    with pytest.raises(vqscope.ConnectionError):
        vqscope.remote.connect("127.0.0.1:1", token=server.token)


def test_reads_fill_the_callers_arrays_across_chunks(server):
    numpy = pytest.importorskip("numpy")
    with vqscope.remote.connect(server.address, token=server.token) as client:
        with client.Scope("SIM VQ7312 VXI") as scope:
            # More points than one streamed message holds, and not a multiple of it.
            wave = numpy.sin(numpy.arange(3 * vqscope.remote.CHUNK_POINTS + 17) / 50.0)
            scope.load_waveform("REF4", wave, x_increment=1e-9)
            volts = numpy.zeros(len(wave) + 5)
            times = numpy.zeros(len(wave) + 5)
            assert scope.fetch_into("REF4", volts, times, vqscope.REAL64) == len(wave)
            numpy.testing.assert_array_equal(volts[:len(wave)], wave)
            assert times[len(wave) - 1] == pytest.approx((len(wave) - 1) * 1e-9)
            assert not volts[len(wave):].any()
            with pytest.raises(ValueError):
                scope.fetch_into("REF4", numpy.zeros(10))


def test_closing_a_client_closes_its_sessions(server):
    watcher = vqscope.remote.connect(server.address, token=server.token)
    client = vqscope.remote.connect(server.address, token=server.token)
    scope = client.Scope("SIM VQ7312 VXI")
    assert client.sessions()[0] == [(scope.handle, "SIM VQ7312 VXI", True)]
    _, at = server.wait_for_log(r"session %d opened" % scope.handle)
    client.close()
    server.wait_for_log(r"session %d closed: client went away" % scope.handle, at)
    assert watcher.sessions()[1:] == (1, 0)
    watcher.close()


def test_a_scope_left_to_the_collector_closes_its_session_without_importing(server):
    # Its finalizer may run inside any import of the program's: an import from there breaks
    # the interpreter's import locks (a KeyError in the import that was running).
    class Recorder(importlib.abc.MetaPathFinder):
        def find_spec(self, name, path, target=None):
            imported.append(name)
            return None
    imported = []
    with vqscope.remote.connect(server.address, token=server.token) as client:
        scope = client.Scope("SIM VQ7312 VXI")
        assert len(client.sessions()[0]) == 1
        del scope
        recorder = Recorder()
        sys.meta_path.insert(0, recorder)
        try:
            gc.collect()
        finally:
            sys.meta_path.remove(recorder)
        assert imported == []
        assert client.sessions()[0] == []

# ---- records through shared memory, from a server on this host's unix socket ----

@pytest.fixture(scope="module")
def unix_server(tmp_path_factory):
    path = tmp_path_factory.mktemp("unix") / "server.sock"
    with serverproc.ServerProcess(listen="unix:" + str(path)) as s:
        yield s
        assert s.stop() == 0


def _descriptors():
    """This process's open descriptors, each with what it refers to."""
    found = {}
    for name in os.listdir("/proc/self/fd"):
        try:
            found[int(name)] = os.readlink("/proc/self/fd/" + name)
        except FileNotFoundError:
            pass  # the listing's own descriptor, closed by now
    return found


def _record_mappings():
    with open("/proc/self/maps", encoding="utf-8") as f:
        return [line for line in f if "vqscope-record" in line]


SHARED_OUT = [  # (id, the caller's arrays for a record of n points)
    ("volts and times", lambda n: (numpy.zeros(n), numpy.zeros(n))),
    ("longer arrays", lambda n: (numpy.zeros(n + 7), numpy.zeros(n + 7))),
    ("volts only", lambda n: (numpy.zeros(n), None)),
    ("times only", lambda n: (None, numpy.zeros(n))),
    ("array.array", lambda n: (array.array("d", bytes(8 * n)), array.array("d", bytes(8 * n)))),
]


@pytest.fixture
def shared_pair(unix_server):
    """A Scope whose sized reads go through shared memory, and the same session attached by a
    client that streams its records, both on the unix socket."""
    with vqscope.remote.connect(unix_server.address, token=unix_server.token) as client, \
            vqscope.remote.connect(unix_server.address, token=unix_server.token, shared_memory=False) as other:
        assert client.transport.shared_memory and not other.transport.shared_memory
        scope = client.Scope("SIM VQ7312 VXI")
        client.share(scope, "shared-read")
        streamed = other.attach("shared-read")
        yield scope, streamed
        streamed.close()
        scope.close()


def test_shared_memory_reads_equal_the_streamed_ones_and_leave_nothing_open(shared_pair):
    scope, streamed = shared_pair
    wave = numpy.sin(numpy.arange(300001) / 70.0)  # longer than a streamed message, not a multiple
    scope.load_waveform("REF2", wave, x_increment=2e-9, x_origin=-1e-6)
    expected_volts, expected_times = streamed.read_waveform("REF2", vqscope.REAL64)
    numpy.testing.assert_array_equal(expected_volts, wave)
    # Settled first: the connections are up and a read without room asks for the length alone.
    assert scope.fetch_into("REF2", None, None, vqscope.REAL64) == len(wave)
    before = _descriptors()
    assert _record_mappings() == []
    for name, make in SHARED_OUT:
        volts, times = make(len(wave))
        got_volts, got_times = scope.read_waveform("REF2", vqscope.REAL64, out=(volts, times))
        for got, given, expected in ((got_volts, volts, expected_volts), (got_times, times, expected_times)):
            if given is None:
                assert got is None, name
                continue
            assert numpy.array_equal(numpy.asarray(got), expected), name
            assert not any(given[len(wave):]), name  # nothing past the record
        assert _descriptors() == before, name
        assert len(_record_mappings()) == 1, name  # the session's one file, kept mapped
    # Without arrays of the caller's (the first read's guess is short: read again at length).
    volts, times = scope.read_waveform("REF2", vqscope.REAL64)
    assert numpy.array_equal(volts, expected_volts) and numpy.array_equal(times, expected_times)
    # A longer record needs a larger file: handed over anew, the old one unmapped.
    longer = numpy.cos(numpy.arange(2 * len(wave)) / 30.0)
    scope.load_waveform("REF2", longer, x_increment=1e-9)
    volts, times = numpy.zeros(len(longer)), numpy.zeros(len(longer))
    assert scope.fetch_into("REF2", volts, times, vqscope.REAL64) == len(longer)
    numpy.testing.assert_array_equal(volts, longer)
    numpy.testing.assert_array_equal(times, streamed.read_waveform("REF2", vqscope.REAL64)[1])
    assert _descriptors() == before and len(_record_mappings()) == 1
    # Arrays shorter than the record: refused with its length, untouched, no file written.
    short = numpy.full(10, 7.0)
    with pytest.raises(ValueError, match="shorter than the record \\(%d points\\)" % len(longer)):
        scope.fetch_into("REF2", short, None, vqscope.REAL64)
    assert list(short) == [7.0] * 10
    # A status the driver refuses with comes back as it does streamed.
    with pytest.raises(vqscope.Error) as info:
        scope.read_waveform("CALC3", vqscope.REAL64, out=(numpy.zeros(4), None))
    assert info.value.status == vqscope.ERROR_OPEN
    scope.close()
    assert _descriptors() == before and _record_mappings() == []
    assert not [link for link in _descriptors().values() if "vqscope-record" in link]
