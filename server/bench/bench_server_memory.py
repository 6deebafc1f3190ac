#!/usr/bin/python3
"""vqscope-server's resident memory under clients that hold things open: unread downloads of a
far larger count than the record, unread 8M-point reads with times, idle connections with
their leases; and what is left once the stall time has passed. Each figure is the server's
resident set (VmRSS) when the condition holds, beside the same server idle. Run by the
bench-remote target, or:

    VQSCOPE_RPC_PATH=BUILD/server/python server/bench/bench_server_memory.py BUILD/server/vqscope-server
"""
import importlib
import os
import re
import struct
import subprocess
import sys
import time

import grpc

STALL_SECONDS = 3
IDLE_SECONDS = 10  # the server's: kept record buffers unused for this long are freed


def resident(pid):
    with open("/proc/%d/status" % pid) as f:
        status = f.read()
    return int(re.search(r"VmRSS:\s+(\d+)", status).group(1)) * 1024, int(re.search(r"Threads:\s+(\d+)", status).group(1))


class Client:
    def __init__(self, address, token):
        sys.path.insert(0, os.environ["VQSCOPE_RPC_PATH"])
        self.index = importlib.import_module("vqscope_rpc_index").FUNCTIONS
        self.channel = grpc.insecure_channel(address, [("grpc.max_receive_message_length", 16 << 20)])
        session = importlib.import_module("vqscope_session_pb2")
        self.lease = importlib.import_module("vqscope_session_pb2_grpc").SessionStub(self.channel).Lease(
            session.LeaseRequest(), metadata=(("authorization", "Bearer " + token),))
        self.metadata = (("authorization", "Bearer " + token), ("vqscope-client", next(self.lease).client))

    def method(self, name):
        module, service, method, _, _, _ = self.index[name]
        stub = getattr(importlib.import_module(module + "_pb2_grpc"), service + "Stub")(self.channel)
        return getattr(stub, method), getattr(importlib.import_module(module + "_pb2"), method + "Request")

    def call(self, name, **fields):
        method, make = self.method(name)
        return method(make(**fields), metadata=self.metadata)

    def stream(self, name, **fields):
        method, make = self.method(name)
        return method(make(**fields), metadata=self.metadata)

    def load(self, handle, channel, count):
        method, make = self.method("vqscopeM_load_waveform")
        piece = 131072

        def messages():
            for at in range(0, count, piece):
                n = min(piece, count - at)
                extra = dict(handle=handle, channel=channel, count=count, kind=1, type=4, x_increment=1e-9,
                             y_increment=1.0) if at == 0 else {}
                yield make(volts=struct.pack("<%dd" % n, *([0.5] * n)), **extra)
        return method(messages(), metadata=self.metadata)

    def close(self):
        self.lease.cancel()
        self.channel.close()


def main(program):
    server = subprocess.Popen([program, "--stall-seconds", str(STALL_SECONDS)], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    words = server.stdout.readline().split()
    address, token = words[3], words[5]
    mib = 1 << 20
    try:
        base, threads = resident(server.pid)
        print("vqscope-server idle: %.0f MiB resident, %d threads" % (base / mib, threads))
        owner = Client(address, token)
        handle = owner.call("vqscopeM_initialize", resource="SIM VQ7312 VXI").handle
        owner.load(handle, 8, 2)
        owner.load(handle, 9, 8 << 20)
        loaded, _ = resident(server.pid)
        print("with a 2-point and an 8M-point record loaded (the simulator's copy, the load's buffer kept "
              "for the next transfer): %.0f MiB resident" % (loaded / mib))
        downloads = [owner.stream("vqscopeM_download_record", handle=handle, channel=8, count=1 << 28, start=0.0,
                                  stop=1.0, type=4) for _ in range(3)]
        for d in downloads:
            next(d)
        rss, threads = resident(server.pid)
        print("3 unread DownloadRecord(count 2^28, 64-bit) of a 2-point record: %.0f MiB resident "
              "(%.1f MiB above that), %d threads" % (rss / mib, (rss - loaded) / mib, threads))
        reads = [owner.stream("vqscopeM_read_waveform", handle=handle, channel=9, type=4, with_times=True)
                 for _ in range(12)]
        for r in reads:
            next(r)
        rss, threads = resident(server.pid)
        print("12 unread 8M-point ReadWaveform with times: %.0f MiB resident (%.0f MiB above the loaded "
              "records; 12 x 128 MiB in flight), %d threads" % (rss / mib, (rss - loaded) / mib, threads))
        for r in reads + downloads:
            try:
                for _ in r:
                    pass
            except grpc.RpcError as exc:
                assert exc.code() == grpc.StatusCode.CANCELLED, exc
        rss, threads = resident(server.pid)
        print("the same after their stall time (%d s, cancelled by the server): %.0f MiB resident, %d threads"
              % (STALL_SECONDS, rss / mib, threads))
        time.sleep(IDLE_SECONDS + 1)
        rss, threads = resident(server.pid)
        print("and once their buffers have been idle for %d s: %.0f MiB resident" % (IDLE_SECONDS, rss / mib))
        owner.close()
        idle = [Client(address, token) for _ in range(500)]
        rss, threads = resident(server.pid)
        print("500 idle connections, each with its lease: %.0f MiB resident (%.0f MiB above idle), %d threads"
              % (rss / mib, (rss - base) / mib, threads))
        for c in idle:
            c.close()
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main(sys.argv[1])
