"""vqscope-server's memory: transfers sized by the record that exists, one budget for every record
in flight, streams their client stopped reading cancelled, loads bounded before anything is
allocated, record buffers reused without showing one read's points in another."""
import os
import struct
import sys

import grpc
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import rawclient  # noqa: E402
import serverproc  # noqa: E402

MIB = 1 << 20
BUDGET_MIB = 40


@pytest.fixture
def server():
    with serverproc.ServerProcess("--memory-budget", str(BUDGET_MIB), "--stall-seconds", "1",
                                  "--max-record-points", str(6 << 20)) as s:
        yield s


@pytest.fixture
def scope(server):
    with rawclient.connect(server.address, token=server.token) as client:
        with client.Scope("SIM VQ7312 VXI") as scope:
            yield client, scope


def doubles(data):
    return list(struct.unpack("<%dd" % (len(data) // 8), data))


def load_head(client, scope, channel, count, volts=b""):
    return client.request("vqscopeM_load_waveform", handle=scope.handle, channel=channel, count=count, volts=volts,
                          kind=1, type=4, x_increment=1e-9, y_increment=1.0)


def test_a_download_is_sized_by_the_record_not_by_the_count_asked(scope):
    client, scope = scope
    scope.load_waveform("REF1", [0.5, -0.25], x_increment=1e-6)
    # 2^28 64-bit points asked of a 2-point record: 2 GiB before, far beyond the budget.
    chunks = list(client.stream("vqscopeM_download_record", scope.handle, 8, 1 << 28, 0.0, 1.0, 4))
    assert (chunks[0].status, chunks[0].points) == (0, 2)
    assert doubles(b"".join(c.buffer for c in chunks)) == [0.5, -0.25]
    # Fewer than the record: as many as asked.
    chunks = list(client.stream("vqscopeM_download_record", scope.handle, 8, 1, 0.0, 1.0, 4))
    assert (chunks[0].points, doubles(b"".join(c.buffer for c in chunks))) == (1, [0.5])
    # The sized read allocates by the record too: a capacity of 2^28 points is not 4 GiB.
    chunks = list(client.stream("vqscopeM_read_waveform_sized", scope.handle, 8, 4, 1 << 28, True))
    assert (chunks[0].status, chunks[0].points) == (0, 2)
    assert doubles(b"".join(c.volts for c in chunks)) == [0.5, -0.25]


def test_records_in_flight_share_one_budget(server, scope):
    client, scope = scope
    points = 3 << 19  # 12 MiB of volts, 24 MiB with times
    scope.load_waveform("REF1", [1.0] * points, x_increment=1e-9)
    # (with times, fits in the budget) one after the other: a read gives its room back.
    for with_times, fits in [(False, True), (True, True), (True, True), (False, True)]:
        chunks = list(client.stream("vqscopeM_read_waveform", scope.handle, 8, 4, with_times))
        assert chunks[0].points == points and len(b"".join(c.volts for c in chunks)) == 8 * points
    # Two reads with times at once (48 MiB) do not fit: the second is refused while the first
    # is held open, unread; it fits again once the first has ended.
    first = client.stream("vqscopeM_read_waveform", scope.handle, 8, 4, True)
    assert next(first).points == points
    with pytest.raises(grpc.RpcError) as info:
        list(client.stream("vqscopeM_read_waveform", scope.handle, 8, 4, True))
    assert info.value.code() == grpc.StatusCode.RESOURCE_EXHAUSTED and "try again" in info.value.details()
    _, at = server.wait_for_log(r"read on session %d ended early" % scope.handle)
    with pytest.raises(grpc.RpcError) as info:
        list(first)
    assert info.value.code() == grpc.StatusCode.CANCELLED
    chunks = list(client.stream("vqscopeM_read_waveform", scope.handle, 8, 4, True))
    assert chunks[0].points == points and doubles(b"".join(c.volts for c in chunks))[-3:] == [1.0] * 3
    # A load beyond the budget is refused at its first message, before its points arrive.
    with pytest.raises(grpc.RpcError) as info:
        client.send_stream("vqscopeM_load_waveform", iter([load_head(client, scope, 9, 6 << 20)]))
    assert info.value.code() == grpc.StatusCode.RESOURCE_EXHAUSTED


def test_a_stream_its_client_stops_reading_is_cancelled_and_frees_its_buffers(server, scope):
    client, scope = scope
    points = 2 << 20
    scope.load_waveform("REF1", [0.75] * points, x_increment=1e-9)
    stalled = client.stream("vqscopeM_read_waveform", scope.handle, 8, 4, True)
    assert next(stalled).points == points  # its 32 MiB are taken
    server.wait_for_log(r"stream cancelled: its client read nothing for 1000 ms")
    server.wait_for_log(r"read on session %d ended early" % scope.handle)
    with pytest.raises(grpc.RpcError) as info:
        list(stalled)
    assert info.value.code() == grpc.StatusCode.CANCELLED
    # Its room is back: the whole read fits again.
    chunks = list(client.stream("vqscopeM_read_waveform", scope.handle, 8, 4, True))
    assert chunks[0].points == points and len(b"".join(c.times for c in chunks)) == 8 * points


@pytest.mark.parametrize("name,count,type_code,code", [
    ("vqscopeM_load_waveform", (6 << 20) + 1, 4, grpc.StatusCode.INVALID_ARGUMENT),   # beyond the longest record
    ("vqscopeM_upload_record", (6 << 20) + 1, 0, grpc.StatusCode.INVALID_ARGUMENT),
    ("vqscopeM_upload_record", 6 << 20, 4, grpc.StatusCode.RESOURCE_EXHAUSTED),       # 48 MiB: beyond the budget
])
def test_loads_and_uploads_are_bounded_at_their_first_message(scope, name, count, type_code, code):
    client, scope = scope
    field = "volts" if name == "vqscopeM_load_waveform" else "raw"
    head = client.request(name, handle=scope.handle, channel=9, count=count, type=type_code, kind=1,
                          x_increment=1e-9, y_increment=1.0, **{field: b""})
    with pytest.raises(grpc.RpcError) as info:
        client.send_stream(name, iter([head]))
    assert info.value.code() == code
    if code == grpc.StatusCode.INVALID_ARGUMENT:
        assert "longest record" in info.value.details()
    # A stream that carries more than it announced is refused at the message that overflows.
    head = client.request(name, handle=scope.handle, channel=9, count=2, type=4, kind=1, x_increment=1e-9,
                          y_increment=1.0, **{field: struct.pack("<3d", 1, 2, 3)})
    with pytest.raises(grpc.RpcError) as info:
        client.send_stream(name, iter([head]))
    assert info.value.code() == grpc.StatusCode.INVALID_ARGUMENT


def test_a_conversion_too_long_for_one_reply_is_refused_with_what_to_do(scope):
    client, scope = scope
    with pytest.raises(grpc.RpcError) as info:
        client.call_unchecked("vqscopeM_convert_code_to_volt", handle=scope.handle, channel=0, raw=b"\0" * 512001,
                              type=0, points=512001, y_increment=1.0)
    assert info.value.code() == grpc.StatusCode.INVALID_ARGUMENT and "in pieces" in info.value.details()
    reply = client.call_unchecked("vqscopeM_convert_code_to_volt", handle=scope.handle, channel=0,
                                  raw=bytes([1, 2, 255]), type=0, points=3, y_increment=0.5, y_origin=1.0)
    assert reply.status >= 0 and list(reply.volts) == [1.5, 2.0, 0.5]
    # A type above 4 reads 8 bytes a point: a raw record too short for that is refused too.
    with pytest.raises(grpc.RpcError) as info:
        client.call_unchecked("vqscopeM_convert_code_to_volt", handle=scope.handle, channel=0, raw=b"\0" * 8,
                              type=7, points=2, y_increment=1.0)
    assert info.value.code() == grpc.StatusCode.INVALID_ARGUMENT


def test_reused_buffers_carry_only_the_record_read(scope):
    client, scope = scope
    # A long record read first leaves its points in the pool's buffers; shorter records read
    # after it, by each kind of read, show their own points and nothing past them.
    long_wave = [7.0] * 300000
    short_wave = [float(i) for i in range(1000)]
    scope.load_waveform("REF1", long_wave, x_increment=1e-9)
    scope.load_waveform("REF2", short_wave, x_increment=1e-9)
    for _ in range(2):
        chunks = list(client.stream("vqscopeM_read_waveform", scope.handle, 8, 4, True))
        assert chunks[0].points == len(long_wave)
        for name, args in [("vqscopeM_read_waveform", (9, 4, True)),
                           ("vqscopeM_read_waveform_sized", (9, 4, 200000, True))]:
            chunks = list(client.stream(name, scope.handle, *args))
            assert chunks[0].points == len(short_wave), name
            assert doubles(b"".join(c.volts for c in chunks)) == short_wave, name
            times = doubles(b"".join(c.times for c in chunks))
            assert len(times) == len(short_wave) and times[-1] == pytest.approx(999e-9), name
        chunks = list(client.stream("vqscopeM_download_record", scope.handle, 9, 200000, 0.0, 1.0, 4))
        assert doubles(b"".join(c.buffer for c in chunks)) == short_wave


# ---- records through shared memory, for clients on this host ----

def fetch_file(path, ticket):
    """The memory file of @p ticket from the descriptor socket at @p path: (first byte, fd or None)."""
    import socket
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(path)
        s.sendall(ticket.encode() + b"\n")
        data, fds, _, _ = socket.recv_fds(s, 1, 1)
        return data, (fds[0] if fds else None)


def test_a_record_through_shared_memory_matches_the_streamed_one(tmp_path):
    import mmap
    listen = "unix:" + str(tmp_path / "server.sock")
    with serverproc.ServerProcess(listen=listen) as server, rawclient.connect(server.address, token=server.token) as client:
        scope = client.Scope("SIM VQ7312 VXI")
        waves = {8: [((i * 37) % 1001) / 100.0 for i in range(300000)], 9: [-float(i) for i in range(200000)]}
        for channel, wave in waves.items():
            scope.load_waveform("REF%d" % (channel - 7), wave, x_increment=2e-9)
        streamed = {c: scope.read_waveform("REF%d" % (c - 7)) for c in waves}

        def read(channel, capacity, with_times, file_id):
            return client.session_call("ReadWaveformShared", "ReadWaveformSharedRequest", handle=scope.handle,
                                       channel=channel, type=4, capacity=capacity, with_times=with_times,
                                       file_id=file_id)

        # The first read makes the session's file and hands it over once.
        reply = read(8, 300000, True, 0)
        assert (reply.status, reply.points, reply.size, reply.times_offset) == (0, 300000, 16 * 300000, 8 * 300000)
        assert reply.ticket and reply.file_id
        first, fd = fetch_file(reply.descriptor_socket, reply.ticket)
        assert first == b"\x01" and fd is not None
        # A ticket is good once; one never given is no better.
        assert fetch_file(reply.descriptor_socket, reply.ticket) == (b"\x00", None)
        assert fetch_file(reply.descriptor_socket, "0" * 32) == (b"\x00", None)
        file_id = reply.file_id
        with mmap.mmap(fd, reply.size, prot=mmap.PROT_READ) as shared:
            assert (doubles(shared[:reply.times_offset]), doubles(shared[reply.times_offset:])) == streamed[8]
            # Later reads that fit write the same file, which the client holds mapped: no
            # ticket, the other record's points in place (and only its points are its size).
            for channel, capacity, with_times in [(9, 1 << 20, True), (8, 1 << 20, False), (9, 200000, False)]:
                reply = read(channel, capacity, with_times, file_id)
                n = len(waves[channel])
                assert (reply.status, reply.points, reply.ticket, reply.file_id) == (0, n, "", file_id)
                assert reply.size == 8 * n * (2 if with_times else 1)
                assert doubles(shared[:8 * n]) == streamed[channel][0]
                if with_times:
                    assert reply.times_offset == 8 * n
                    assert doubles(shared[8 * n:16 * n]) == streamed[channel][1]
        os.close(fd)
        # A client that holds no file (or names one that is not the session's) gets a new one.
        reply = read(9, 1 << 20, False, 0)
        assert reply.ticket and reply.file_id != file_id
        # A record longer than the capacity: its length, and no file.
        reply = read(8, 1000, True, reply.file_id)
        assert (reply.status, reply.points, reply.ticket) == (-905, 300000, "")
        # Another client's session is not found; a call without the token is refused.
        with rawclient.connect(server.address, token=server.token) as other:
            with pytest.raises(grpc.RpcError) as info:
                other.session_call("ReadWaveformShared", "ReadWaveformSharedRequest", handle=scope.handle, channel=8,
                                   type=4, capacity=1000)
            assert info.value.code() == grpc.StatusCode.NOT_FOUND
        scope.close()
        assert server.stop() == 0


def test_shared_memory_needs_the_unix_socket(scope):
    client, scope = scope
    with pytest.raises(grpc.RpcError) as info:
        client.session_call("ReadWaveformShared", "ReadWaveformSharedRequest", handle=scope.handle, channel=8, type=4,
                            capacity=10)
    assert info.value.code() == grpc.StatusCode.FAILED_PRECONDITION and "unix" in info.value.details()
