"""vqscope-server: access, sessions of several clients at once, clients that vanish, requests the
driver must never see, and shutdown."""
import ctypes
import os
import signal
import struct
import subprocess
import sys
import tempfile
import threading

import grpc
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import rawclient  # noqa: E402
import serverproc  # noqa: E402

STANDINS = ["PXI1::1::INSTR", "PXI2::2::INSTR"]


@pytest.fixture
def gate():
    """A FIFO the first stand-in's "*OPC?" waits on: one byte written releases it."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "gate")
        os.mkfifo(path)
        yield path


@pytest.fixture
def server(gate):
    args = [a for r in STANDINS for a in ("--standin", r)] + ["--gate", gate]
    with serverproc.ServerProcess(*args) as s:
        yield s


def release(gate):
    with open(gate, "wb") as f:
        f.write(b"x")


def packed(values):
    """Doubles as the streams carry them: bytes of packed little-endian doubles."""
    return struct.pack("<%dd" % len(values), *values)


def local_upload_download(raw, count, type_code):
    """@p raw uploaded to REF2 of a simulated instrument in this process and downloaded again."""
    lib = ctypes.CDLL(os.environ["VQSCOPE_LIBRARY"])
    handle = ctypes.c_int(0)
    assert lib.vqscopeM_initialize(b"SIM VQ7312 VXI", 1, 1, ctypes.byref(handle)) == 1
    d = ctypes.c_double
    assert lib.vqscopeM_upload_record(handle, 9, raw, 1, count, 0, type_code, d(1e-6), d(0.0), d(0.01), d(0.0)) == 0
    buffer = ctypes.create_string_buffer(len(raw))
    assert lib.vqscopeM_download_record(handle, 9, count, d(0.0), d(1.0), buffer, type_code) == 0
    lib.vqscopeM_close(handle)
    return buffer.raw


def stub(client, name):
    return client._method(name)


# ---- access ----

@pytest.mark.parametrize("token", ["", "wrong", None])
def test_wrong_or_missing_token_is_refused_before_anything_runs(server, token):
    with pytest.raises(grpc.RpcError) as info:
        rawclient.connect(server.address, token=server.token[:-1] + "x" if token is None else token)
    assert info.value.code() == grpc.StatusCode.UNAUTHENTICATED
    # With a lease of its own but the wrong token, driver calls, streams and opens are refused too.
    with rawclient.connect(server.address, token=server.token) as good:
        bad = (("authorization", "Bearer " + (token or "nothing")), ("vqscope-client", good.client))
        for name, request in [("vqscopeM_initialize", dict(resource="SIM VQ7312 VXI")),
                              ("vqscopeM_channel_int_to_string", dict(code=1)),
                              ("vqscopeM_idn", dict(handle=1))]:
            method, make = stub(good, name)
            with pytest.raises(grpc.RpcError) as info:
                method(make(**request), metadata=bad)
            assert info.value.code() == grpc.StatusCode.UNAUTHENTICATED, name
        method, make = stub(good, "vqscopeM_load_waveform")
        with pytest.raises(grpc.RpcError) as info:
            method(iter([make(handle=1, count=1, volts=packed([1.0]))]), metadata=bad)
        assert info.value.code() == grpc.StatusCode.UNAUTHENTICATED
    assert server.stop() == 0
    assert not any(server.token in line for line in server.log)


def test_address_beyond_loopback_needs_tls():
    program = serverproc.locate("server", "VQSCOPE_SERVER", os.path.join("server", "vqscope-server"))
    out = subprocess.run([program, "--listen", "0.0.0.0:0"], capture_output=True, text=True, timeout=60)
    assert out.returncode == 2 and "needs --tls-cert" in out.stderr and out.stdout == ""


def test_tls_with_a_certificate(tmp_path):
    key, cert = tmp_path / "key.pem", tmp_path / "cert.pem"
    made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key),
                           "-out", str(cert), "-days", "1", "-subj", "/CN=localhost",
                           "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"], capture_output=True)
    if made.returncode != 0:
        pytest.skip("openssl cannot make a certificate here")
    token_file = tmp_path / "token"
    token_file.write_text("a-token-of-sixteen-or-more\n")
    token_file.chmod(0o600)
    program = serverproc.locate("server", "VQSCOPE_SERVER", os.path.join("server", "vqscope-server"))
    with serverproc.ServerProcess("--tls-cert", str(cert), "--tls-key", str(key), "--token-file", str(token_file),
                                  program=program) as server:
        assert server.token == "from"  # the line names the file, not the token
        port = server.address.rsplit(":", 1)[1]
        with rawclient.connect("localhost:" + port, token="a-token-of-sixteen-or-more",
                                    root_certificates=cert.read_bytes()) as client:
            with client.Scope("SIM VQ7312 VXI") as scope:
                assert scope.idn == "VQAR,VQ7312VXI,SIMULATION"
        # Plaintext to a TLS port gets nowhere.
        with pytest.raises(grpc.RpcError):
            rawclient.connect(server.address, token="a-token-of-sixteen-or-more")
        assert server.stop() == 0


# ---- sessions of several clients ----

def test_two_clients_on_one_shared_simulator_and_two_standin_instruments_at_once(server):
    clients = [rawclient.connect(server.address, token=server.token) for _ in range(2)]
    # The simulator is one instrument: the first client holds it and shares it with the other.
    first_sim = clients[0].Scope("SIM VQ7312 VXI", reset=False)
    first_sim.share("sim")
    sims = [first_sim, clients[1].attach("sim")]
    errors = []
    ready = threading.Barrier(2)

    def work(index):
        try:
            client = clients[index]
            sim = sims[index]
            hw = client.Scope(STANDINS[index], id_query=False, reset=False)
            ready.wait()  # both opened
            reference = "REF%d" % (index + 1)
            wave = [float(index + 1)] * 3000 + [-1.0, 0.5]
            for _ in range(15):
                # The simulator is shared; each client keeps to its own reference channel.
                sim.load_waveform(reference, wave, x_increment=1e-6)
                volts, _ = sim.read_waveform(reference, data_type=rawclient.REAL64)
                assert list(volts) == wave
                # Each stand-in answers with its own number: a reply from the wrong one shows.
                assert hw.idn == "VQAR,VQ7312PXI,SN%d" % (index + 1)
                assert hw.trigger_level("INP1") == (index + 1) * 1000.0
            hw.close()
        except Exception as exc:  # noqa: BLE001 - reported by the main thread
            errors.append(repr(exc))
            ready.abort()

    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == []
    sims[1].close()
    sims[0].close()
    for c in clients:
        assert c.sessions()[0] == []
        c.close()


def test_a_call_in_progress_holds_up_no_other_instrument(server, gate):
    a = rawclient.connect(server.address, token=server.token)
    b = rawclient.connect(server.address, token=server.token)
    held = a.Scope(STANDINS[0], id_query=False, reset=False)
    other = b.Scope(STANDINS[1], id_query=False, reset=False)
    result = {}
    call = threading.Thread(target=lambda: result.setdefault("opc", held.call("vqscopeM_operation_complete")))
    call.start()
    server.wait_for_log("gate reached")
    for _ in range(20):
        assert other.idn == "VQAR,VQ7312PXI,SN2"
    assert call.is_alive() and "opc" not in result
    release(gate)
    call.join()
    assert result["opc"].status >= 0 and result["opc"].flag == 1
    a.close()
    b.close()


def test_sessions_belong_to_their_client_unless_shared(server):
    owner = rawclient.connect(server.address, token=server.token)
    other = rawclient.connect(server.address, token=server.token)
    scope = owner.Scope(STANDINS[0], id_query=False, reset=False)
    # Another client naming the session gets the same answer as for a session that never was.
    for handle in (scope.handle, scope.handle + 1, 0, -5):
        with pytest.raises(grpc.RpcError) as info:
            other.call("vqscopeM_idn", handle)
        assert info.value.code() == grpc.StatusCode.NOT_FOUND
    with pytest.raises(grpc.RpcError):
        other.call("vqscopeM_close", scope.handle)
    with pytest.raises(grpc.RpcError) as info:
        other.attach("bench-a")
    assert info.value.code() == grpc.StatusCode.NOT_FOUND
    scope.share("bench-a")
    attached = other.attach("bench-a")
    assert attached.resource == STANDINS[0] and attached.handle != scope.handle
    assert attached.idn == "VQAR,VQ7312PXI,SN1"
    # Closing one session leaves the instrument open for the other.
    attached.close()
    assert scope.idn == "VQAR,VQ7312PXI,SN1"
    scope.close()
    with pytest.raises(grpc.RpcError) as info:
        other.attach("bench-a")
    assert info.value.code() == grpc.StatusCode.NOT_FOUND
    owner.close()
    other.close()


CHILD = r"""
import sys
sys.path.insert(0, %(here)r)
import rawclient
client = rawclient.connect(%(address)r, token=%(token)r)
scope = client.Scope("SIM VQ7312 VXI")
scope.load_waveform("REF3", [0.25] * 2000000, x_increment=1e-9)
stream = client.stream("vqscopeM_read_waveform", scope.handle, 10, 4, True)
first = next(stream)
print("reading", scope.handle, first.points, flush=True)
sys.stdin.read()
"""


def test_a_client_killed_mid_read_frees_its_session(server):
    code = CHILD % dict(here=HERE, address=server.address, token=server.token)
    child = subprocess.Popen([sys.executable, "-c", code], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    line = child.stdout.readline().split()
    assert line[0] == "reading" and int(line[2]) == 2000000, line
    handle = line[1]
    child.kill()
    child.wait()
    server.wait_for_log(r"session %s closed: client went away" % handle)
    with rawclient.connect(server.address, token=server.token) as client:
        assert client.sessions()[1:] == (1, 0)
        # The driver closed the killed client's handle: a simulated instrument's records go with
        # its handle, so the instrument opens again as fresh as it does in-process.
        lib = ctypes.CDLL(os.environ["VQSCOPE_LIBRARY"])
        local, points, other = ctypes.c_int(0), ctypes.c_uint32(0), ctypes.c_int(0)
        d = ctypes.c_double()
        assert lib.vqscopeM_initialize(b"SIM VQ7312 VXI", 1, 0, ctypes.byref(local)) == 1
        assert lib.vqscopeM_read_waveform_preamble(local, 10, ctypes.byref(other), ctypes.byref(points),
                                                   ctypes.byref(other), *[ctypes.byref(d)] * 4) >= 0
        lib.vqscopeM_close(local)
        fresh = points.value
        assert fresh != 2000000
        with client.Scope("SIM VQ7312 VXI", reset=False) as scope:
            assert scope.preamble("REF3")[1] == fresh


# ---- malformed requests ----

BAD_REQUESTS = [
    # (function, fields, expected gRPC code or None for a driver status, expected status)
    ("vqscopeM_single_input_range", dict(channel=99, range=1.0), None, lambda s: s != 0),
    ("vqscopeM_channel_int_to_string", dict(code=12), None, lambda s: s == -220),
    ("vqscopeM_read_waveform_preamble", dict(channel=-7), None, lambda s: s != 0),
    ("vqscopeM_initialize", dict(resource="SIM\0VQ7312"), grpc.StatusCode.INVALID_ARGUMENT, None),
    ("vqscopeM_initialize", dict(resource="X" * 5000), grpc.StatusCode.INVALID_ARGUMENT, None),
    ("vqscopeM_init", dict(resource="SIM", interface_type=70000), grpc.StatusCode.INVALID_ARGUMENT, None),
    ("vqscopeM_convert_code_to_volt", dict(raw=b"\0\0", type=1, points=1000), grpc.StatusCode.INVALID_ARGUMENT, None),
    ("vqscopeM_channel_string_to_int", dict(keyword="REF\0INP1"), grpc.StatusCode.INVALID_ARGUMENT, None),
    ("vqscopeM_idn", dict(handle=123456), grpc.StatusCode.NOT_FOUND, None),
    # A text sized by the request: no larger than the server's buffer, which the driver would
    # otherwise be told is that long.
    ("vqscopeM_status_text", dict(status_words=-220, size=1 << 20), grpc.StatusCode.INVALID_ARGUMENT, None),
    ("vqscopeM_status_text", dict(status_words=-220, size=1025), grpc.StatusCode.INVALID_ARGUMENT, None),
    ("vqscopeM_status_text", dict(status_words=-220, size=1024), None, lambda s: s == 0),
    ("vqscopeM_status_text", dict(status_words=-220, size=0), None, lambda s: s == -220),
    ("vqscopeM_status_text", dict(status_words=-220, size=256), None, lambda s: s == 0),
]


@pytest.mark.parametrize("name,fields,code,status", BAD_REQUESTS)
def test_malformed_requests_get_a_status_or_an_error(server, name, fields, code, status):
    with rawclient.connect(server.address, token=server.token) as client:
        scope = client.Scope("SIM VQ7312 VXI")
        if "handle" not in fields and client.functions[name][3][:1] == ["handle"]:
            fields = dict(fields, handle=scope.handle)
        if code is None:
            assert status(client.call_unchecked(name, **fields).status)
        else:
            with pytest.raises(grpc.RpcError) as info:
                client.call_unchecked(name, **fields)
            assert info.value.code() == code
        # The server goes on serving the session.
        assert scope.idn == "VQAR,VQ7312VXI,SIMULATION"
        scope.close()


def test_streamed_loads_must_carry_the_count_they_announce(server):
    with rawclient.connect(server.address, token=server.token) as client:
        scope = client.Scope("SIM VQ7312 VXI")
        for name, head, pieces in [
                ("vqscopeM_load_waveform", dict(count=10, volts=packed([1.0] * 4)), [dict(volts=packed([2.0] * 4))]),
                ("vqscopeM_load_waveform", dict(count=2, volts=packed([1.0] * 4)), []),
                # Not a whole number of doubles.
                ("vqscopeM_load_waveform", dict(count=1, volts=packed([1.0])[:7]), []),
                ("vqscopeM_upload_record", dict(count=3, type=1, raw=b"\1\0\2\0"), [])]:
            messages = [client.request(name, handle=scope.handle, channel=8, **head)] + \
                [client.request(name, **p) for p in pieces]
            with pytest.raises(grpc.RpcError) as info:
                client.send_stream(name, iter(messages))
            assert info.value.code() == grpc.StatusCode.INVALID_ARGUMENT, (name, head)
        # A record that matches its count goes in and comes back.
        raw = b"".join(int(v).to_bytes(2, "little", signed=True) for v in (100, -200, 300))
        reply = client.send_stream("vqscopeM_upload_record", iter([client.request(
            "vqscopeM_upload_record", handle=scope.handle, channel=9, count=3, type=1, raw=raw, kind=1,
            x_increment=1e-6, y_increment=0.01)]))
        assert reply.status == 0
        chunks = list(client.stream("vqscopeM_download_record", scope.handle, 9, 3, 0.0, 1.0, 1))
        assert chunks[0].status == 0
        # The same bytes as the same upload and download in-process.
        assert b"".join(c.buffer for c in chunks) == local_upload_download(raw, 3, 1)
        volts, _ = scope.read_waveform("REF2", data_type=rawclient.REAL64)
        assert list(volts) == pytest.approx([1.0, -2.0, 3.0])
        scope.close()


# ---- shutdown ----

def test_sigterm_lets_the_call_in_progress_finish_then_closes_every_session(server, gate):
    client = rawclient.connect(server.address, token=server.token)
    held = client.Scope(STANDINS[0], id_query=False, reset=False)
    idle = client.Scope("SIM VQ7312 VXI")
    result = {}
    call = threading.Thread(target=lambda: result.setdefault("opc", held.call("vqscopeM_operation_complete")))
    call.start()
    server.wait_for_log("gate reached")
    server.proc.send_signal(signal.SIGTERM)
    _, at = server.wait_for_log("shutting down")
    release(gate)
    call.join()
    assert result["opc"].flag == 1
    assert server.stop() == 0
    closed = [line for line in server.log[at:] if "closed: server shutting down" in line]
    assert sorted(line.split()[3] for line in closed) == sorted([str(held.handle), str(idle.handle)])
    client.close()


def test_remote_info_prints_the_identity_from_the_server(server):
    env = dict(os.environ, VQSCOPE_TOKEN=server.token)
    info = os.environ["VQSCOPE_REMOTE_INFO"]
    out = subprocess.run([info, "--server", server.address, STANDINS[1]], env=env, capture_output=True, text=True,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    assert "card 1:   PXI1::1::INSTR" in out.stdout and "card 2:   PXI2::2::INSTR" in out.stdout
    assert "identity:  VQAR,VQ7312PXI,SN2" in out.stdout
    env["VQSCOPE_TOKEN"] = "not-the-token"
    out = subprocess.run([info, "--server", server.address], env=env, capture_output=True, text=True, timeout=60)
    assert out.returncode == 1 and "token" in out.stderr


# ---- the sized reads ----

def test_sized_reads_write_no_more_than_the_capacity_asked_for(server):
    with rawclient.connect(server.address, token=server.token) as client:
        scope = client.Scope("SIM VQ7312 VXI")
        wave = [0.5 * i for i in range(1000)]
        scope.load_waveform("REF1", wave, x_increment=1e-6)
        name = "vqscopeM_read_waveform_sized"
        # (capacity, status, points reported, points streamed)
        for capacity, status, streamed in [(0, -905, 0), (999, -905, 0), (1000, 0, 1000), (4000, 0, 1000)]:
            chunks = list(client.stream(name, scope.handle, 8, 4, capacity, True))
            assert (chunks[0].status, chunks[0].points) == (status, 1000), capacity
            volts = b"".join(c.volts for c in chunks)
            assert len(volts) == 8 * streamed and len(b"".join(c.times for c in chunks)) == 8 * streamed
            if streamed:
                assert list(struct.unpack("<%dd" % streamed, volts)) == wave
        with pytest.raises(grpc.RpcError) as info:
            list(client.stream(name, scope.handle, 8, 4, 1 << 30, True))
        assert info.value.code() == grpc.StatusCode.INVALID_ARGUMENT
        # The error queue: the capacity the server allocates for is bounded; what the driver
        # refuses comes back as its status.
        assert client.call_unchecked("vqscopeM_errors_sized", scope.handle, 16).status >= 0
        assert client.call_unchecked("vqscopeM_errors_sized", scope.handle, -1).status == -220
        with pytest.raises(grpc.RpcError) as info:
            client.call_unchecked("vqscopeM_errors_sized", scope.handle, 1 << 20)
        assert info.value.code() == grpc.StatusCode.INVALID_ARGUMENT
        scope.close()


def test_vqscope_info_asks_the_server_with_its_flag(server):
    info = os.path.join(os.path.dirname(os.environ["VQSCOPE_REMOTE_INFO"]), "vqscope-info")
    env = dict(os.environ, VQSCOPE_TOKEN=server.token)
    out = subprocess.run([info, "--server", server.address, STANDINS[1]], env=env, capture_output=True, text=True,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    assert "server:   %s" % server.address in out.stdout and "identity:  VQAR,VQ7312PXI,SN2" in out.stdout
    # The token stays off the command line: a wrong one in the environment is refused.
    out = subprocess.run([info, "--server", server.address], env=dict(env, VQSCOPE_TOKEN="not-the-token"),
                         capture_output=True, text=True, timeout=60)
    assert out.returncode == 1 and "token" in out.stderr
    # Without the flag it is the in-process tool it always was.
    out = subprocess.run([info], capture_output=True, text=True, timeout=60)
    assert out.returncode == 0 and "identification  VQAR,VQ7312VXI,SIMULATION" in out.stdout


def test_vqscope_info_without_its_remote_client_says_what_is_missing(tmp_path):
    info = os.path.join(os.path.dirname(os.environ["VQSCOPE_REMOTE_INFO"]), "vqscope-info")
    alone = tmp_path / "vqscope-info"
    alone.write_bytes(open(info, "rb").read())
    alone.chmod(0o755)
    out = subprocess.run([str(alone), "--server", "127.0.0.1:1"], capture_output=True, text=True, timeout=60)
    assert out.returncode == 2 and "vqscope-remote-info beside this program" in out.stderr


# ---- session locks ----

def lock(client, handle, flag=0):
    reply = client.call_unchecked("vqscopeM_lock_session", handle, flag)
    return reply.status, reply.caller_has_lock


def unlock(client, handle, flag=1):
    reply = client.call_unchecked("vqscopeM_unlock_session", handle, flag)
    return reply.status, reply.caller_has_lock


class Waiting:
    """A call on a shared session run on a thread; started() returns once the server says the
    call waits for another client's session lock."""

    def __init__(self, server, scope, call):
        self.result, self.error = None, None
        self._scope = scope
        self._at = len(server.log)
        self._thread = threading.Thread(target=self._run, args=(call,))
        self._thread.start()
        server.wait_for_log(r"session %d waits: another client holds the session lock" % scope.handle, self._at)
        assert self._thread.is_alive()

    def _run(self, call):
        try:
            self.result = call()
        except grpc.RpcError as exc:
            self.error = exc

    def alive(self):
        return self._thread.is_alive()

    def join(self):
        # The guard only stops a hang: the call ends on the condition each test sets up.
        self._thread.join(serverproc.GUARD_SECONDS)
        assert not self._thread.is_alive(), "the call still waits for the session lock"
        return self


def shared_standin(server):
    """Client a holds the first stand-in and shares it; client b attached to it and holds the
    second stand-in of its own."""
    a = rawclient.connect(server.address, token=server.token)
    b = rawclient.connect(server.address, token=server.token)
    held = a.Scope(STANDINS[0], id_query=False, reset=False)
    held.share("bench")
    return a, b, held, b.attach("bench"), b.Scope(STANDINS[1], id_query=False, reset=False)


def test_a_held_session_lock_stalls_only_the_other_clients_calls_on_that_instrument(server):
    a, b, held, shared, other = shared_standin(server)
    assert lock(a, held.handle) == (0, 1)
    # Another client's instrument, a new open, a call without a handle and the holder's own
    # read-modify-write all go on while the lock is held.
    polled = []
    stop = threading.Event()

    def poll():
        while not stop.is_set():
            polled.append(other.idn)

    poller = threading.Thread(target=poll)
    poller.start()
    sim = b.Scope("SIM VQ7312 VXI")
    assert sim.idn == "VQAR,VQ7312VXI,SIMULATION"
    assert b.call("vqscopeM_channel_int_to_string", 8).keyword == "REF1"
    level = held.call("vqscopeM_single_trigger_level_query", 10).level
    assert held.call("vqscopeM_single_trigger_level", 10, level + 0.1).status >= 0
    assert held.idn == "VQAR,VQ7312PXI,SN1"
    # The other client's call on the locked instrument waits for the unlock, then runs.
    waiting = Waiting(server, shared, lambda: shared.idn)
    assert unlock(a, held.handle) == (0, 0)
    assert waiting.join().result == "VQAR,VQ7312PXI,SN1"
    stop.set()
    poller.join()
    assert polled and set(polled) == {"VQAR,VQ7312PXI,SN2"}
    held.close()
    a.close()
    b.close()


def test_session_lock_flags_and_nesting_follow_the_c_calls(server):
    a, b, held, shared, _ = shared_standin(server)
    h = held.handle
    # (call, flag given, status, flag returned)
    for call, given, status, flag in [
            (unlock, 1, -904, 1),  # not held: the flag stays as it was
            (unlock, 0, 0, 0),     # the caller's flag says it holds nothing: nothing is done
            (lock, 1, 0, 1),       # the caller's flag says it holds the lock: nothing is done
            (lock, 0, 0, 1),
            (lock, 0, 0, 1)]:      # a second hold
        assert call(a, h, given) == (status, flag), (call.__name__, given)
    # The lock is held (twice): the flag-only lock above took nothing, so one unlock leaves it held.
    assert unlock(a, h) == (0, 0)
    waiting = Waiting(server, shared, lambda: shared.idn)
    # Only the holder gives it back: the waiting client's own unlock is refused at once.
    assert unlock(b, shared.handle) == (-904, 1)
    assert waiting.alive()
    assert unlock(a, h) == (0, 0)
    assert waiting.join().result == "VQAR,VQ7312PXI,SN1"
    assert unlock(a, h) == (-904, 1)
    a.close()
    b.close()


def test_a_lease_that_ends_gives_its_locks_back(server):
    a, b, held, shared, _ = shared_standin(server)
    assert lock(a, held.handle) == (0, 1)
    waiting = Waiting(server, shared, lambda: shared.idn)
    a.close()  # the lease ends: the holder's session closes and its lock goes
    assert waiting.join().result == "VQAR,VQ7312PXI,SN1"
    # The instrument stays open for the attached session, unlocked.
    assert lock(b, shared.handle) == (0, 1) and unlock(b, shared.handle) == (0, 0)
    b.close()


def test_a_call_waiting_for_a_lock_ends_at_its_deadline_and_the_server_goes_on(server):
    a, b, held, shared, other = shared_standin(server)
    assert lock(a, held.handle) == (0, 1)
    method, make = b._method("vqscopeM_idn")
    for _ in range(3):
        with pytest.raises(grpc.RpcError) as info:
            method(make(handle=shared.handle), metadata=b._metadata, timeout=0.2)
        assert info.value.code() == grpc.StatusCode.DEADLINE_EXCEEDED
    assert other.idn == "VQAR,VQ7312PXI,SN2"
    assert unlock(a, held.handle) == (0, 0)
    assert shared.idn == "VQAR,VQ7312PXI,SN1"
    a.close()
    b.close()


def test_sigterm_ends_the_server_whatever_lock_is_held(server):
    a, b, held, shared, _ = shared_standin(server)
    assert lock(a, held.handle) == (0, 1)
    waiting = Waiting(server, shared, lambda: shared.idn)
    server.proc.send_signal(signal.SIGTERM)
    waiting.join()
    assert waiting.error is not None and waiting.error.code() == grpc.StatusCode.UNAVAILABLE
    assert server.stop() == 0
    server.wait_for_log("stopped")
    a.close()
    b.close()


# ---- who holds an instrument ----

def test_an_instrument_one_client_holds_is_refused_to_another_unless_shared(server):
    a = rawclient.connect(server.address, token=server.token)
    b = rawclient.connect(server.address, token=server.token)
    sim = a.Scope("SIM VQ7312 VXI")
    sim.load_waveform("REF1", [0.25, 0.5], x_increment=1e-6)
    hw = a.Scope(STANDINS[0], id_query=False, reset=False)
    # The simulator is one instrument whatever model the resource names; a card is named in
    # any case and spacing.
    for resource in ["SIM VQ7312 VXI", "SIM VQ7311 LAN", STANDINS[0], STANDINS[0].lower(), " " + STANDINS[0]]:
        with pytest.raises(grpc.RpcError) as info:
            b.Scope(resource, id_query=False, reset=False)
        assert info.value.code() == grpc.StatusCode.FAILED_PRECONDITION, resource
        assert "held by another client" in info.value.details() and "share" in info.value.details()
    assert b.sessions()[0] == []
    # The holder opens it again as often as it likes.
    again = a.Scope(STANDINS[0], id_query=False, reset=False)
    assert again.idn == "VQAR,VQ7312PXI,SN1"
    again.close()
    # Shared by name, the other client reaches it (and the first client's waveform).
    sim.share("sim")
    attached = b.attach("sim")
    assert attached.preamble("REF1")[1] == 2
    attached.close()
    # Once the holder has closed it, the card is free for another client.
    hw.close()
    mine = b.Scope(STANDINS[0], id_query=False, reset=False)
    assert mine.idn == "VQAR,VQ7312PXI,SN1"
    a.close()
    b.close()


# ---- start-up checks ----

@pytest.mark.parametrize("listen,starts", [
    ("127.0.0.1:0", True),
    ("localhost:0", True),
    ("[::1]:0", True),
    ("0.0.0.0:0", False),
    (":0", False),
    # A name is judged by what it resolves to: one that does not resolve is not loopback.
    ("127.invalid.example:0", False),
    ("localhost.invalid:0", False),
])
def test_only_an_address_that_resolves_to_loopback_goes_without_tls(listen, starts):
    program = serverproc.locate("server", "VQSCOPE_SERVER", os.path.join("server", "vqscope-server"))
    if not starts:
        out = subprocess.run([program, "--listen", listen], capture_output=True, text=True, timeout=60)
        assert out.returncode == 2 and "needs --tls-cert" in out.stderr and out.stdout == ""
        return
    try:
        s = serverproc.ServerProcess(program=program, listen=listen)
    except RuntimeError as exc:
        if listen.startswith("[::1]") and "cannot listen" in str(exc):
            pytest.skip("no IPv6 loopback here")
        raise
    with s:
        assert s.stop() == 0


@pytest.mark.parametrize("mode,starts", [(0o600, True), (0o400, True), (0o640, False), (0o604, False),
                                         (0o660, False), (0o620, False)])
def test_a_token_file_others_can_read_or_write_is_refused(tmp_path, mode, starts):
    token_file = tmp_path / "token"
    token_file.write_text("a-token-of-sixteen-or-more\n")
    token_file.chmod(mode)
    program = serverproc.locate("server", "VQSCOPE_SERVER", os.path.join("server", "vqscope-server"))
    if starts:
        with serverproc.ServerProcess("--token-file", str(token_file), program=program) as s:
            with rawclient.connect(s.address, token="a-token-of-sixteen-or-more") as client:
                assert client.sessions()[0] == []
            assert s.stop() == 0
    else:
        out = subprocess.run([program, "--token-file", str(token_file)], capture_output=True, text=True, timeout=60)
        assert out.returncode == 2 and out.stdout == ""
        assert "chmod 600 %s" % token_file in out.stderr


# ---- the standard services ----

def standard_stubs(server):
    import importlib
    channel = grpc.insecure_channel(server.address)
    health = importlib.import_module("health_pb2")
    reflection = importlib.import_module("reflection_pb2")
    return (channel, health, importlib.import_module("health_pb2_grpc").HealthStub(channel),
            reflection, importlib.import_module("reflection_pb2_grpc").ServerReflectionStub(channel))


def test_health_checking_answers_behind_the_token_and_says_when_the_server_stops(server):
    channel, health, stub, _, _ = standard_stubs(server)
    token = (("authorization", "Bearer " + server.token),)
    serving = health.HealthCheckResponse.SERVING
    for service in ["", "vqscope.rpc.Core", "vqscope.rpc.Session", "grpc.health.v1.Health"]:
        assert stub.Check(health.HealthCheckRequest(service=service), metadata=token).status == serving, service
    with pytest.raises(grpc.RpcError) as info:
        stub.Check(health.HealthCheckRequest(service="vqscope.rpc.Nothing"), metadata=token)
    assert info.value.code() == grpc.StatusCode.NOT_FOUND
    for metadata in [(), (("authorization", "Bearer wrong"),)]:
        with pytest.raises(grpc.RpcError) as info:
            stub.Check(health.HealthCheckRequest(), metadata=metadata)
        assert info.value.code() == grpc.StatusCode.UNAUTHENTICATED
    unknown = stub.Watch(health.HealthCheckRequest(service="vqscope.rpc.Nothing"), metadata=token)
    assert [r.status for r in unknown] == [health.HealthCheckResponse.SERVICE_UNKNOWN]
    # A watcher hears the change when the server stops, then the stream ends.
    watch = stub.Watch(health.HealthCheckRequest(), metadata=token)
    assert next(watch).status == serving
    server.proc.send_signal(signal.SIGTERM)
    assert [r.status for r in watch] == [health.HealthCheckResponse.NOT_SERVING]
    assert server.stop() == 0
    channel.close()


def test_reflection_lists_the_services_and_describes_them_behind_the_token(server):
    from google.protobuf import descriptor_pb2
    channel, _, _, reflection, stub = standard_stubs(server)
    token = (("authorization", "Bearer " + server.token),)
    requests = [reflection.ServerReflectionRequest(list_services=""),
                reflection.ServerReflectionRequest(file_containing_symbol="vqscope.rpc.Waveform"),
                reflection.ServerReflectionRequest(file_containing_symbol="vqscope.rpc.Nothing"),
                reflection.ServerReflectionRequest(file_by_filename="vqscope_session.proto")]
    listed, waveform, missing, session = list(stub.ServerReflectionInfo(iter(requests), metadata=token))
    names = {s.name for s in listed.list_services_response.service}
    with rawclient.connect(server.address, token=server.token) as client:
        services = {"vqscope.rpc." + entry[1] for entry in client.functions.values()}
    assert services | {"vqscope.rpc.Session", "grpc.health.v1.Health",
                       "grpc.reflection.v1alpha.ServerReflection"} == names
    # The file of a service, then the files it imports: enough for a generic client to call it.
    files = [descriptor_pb2.FileDescriptorProto.FromString(b)
             for b in waveform.file_descriptor_response.file_descriptor_proto]
    assert files[0].name == "vqscope_waveform.proto"
    methods = {m.name for s in files[0].service for m in s.method}
    assert {"ReadWaveform", "LoadWaveform", "ConvertCodeToVolt"} <= methods
    assert missing.error_response.error_code == grpc.StatusCode.NOT_FOUND.value[0]
    assert descriptor_pb2.FileDescriptorProto.FromString(
        session.file_descriptor_response.file_descriptor_proto[0]).service[0].name == "Session"
    with pytest.raises(grpc.RpcError) as info:
        list(stub.ServerReflectionInfo(iter(requests[:1])))
    assert info.value.code() == grpc.StatusCode.UNAUTHENTICATED
    channel.close()


@pytest.mark.parametrize("args", [
    ["--memory-budget", "0"], ["--memory-budget", "12x"], ["--stall-seconds", "0"], ["--stall-seconds", ""],
    ["--max-record-points", "0"], ["--max-record-points", str((1 << 28) + 1)], ["--drain-seconds", "-1"],
    ["--drain-seconds"], ["--listen"],
])
def test_option_values_out_of_range_are_refused_with_the_usage(args):
    program = serverproc.locate("server", "VQSCOPE_SERVER", os.path.join("server", "vqscope-server"))
    out = subprocess.run([program, *args], capture_output=True, text=True, timeout=60)
    assert out.returncode == 2 and out.stdout == "" and "usage: vqscope-server" in out.stderr
    assert "--memory-budget" in out.stderr and "--stall-seconds" in out.stderr and "--max-record-points" in out.stderr
