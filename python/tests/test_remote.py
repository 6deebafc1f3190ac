"""vqscope.remote, the client of vqscope-server: functions by name, errors as in-process, and
sessions that end with their client. Skipped where the build made no server (no gRPC, or a
sanitizer build)."""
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
