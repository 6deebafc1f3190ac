#!/usr/bin/python3
"""Simple-query calls per second from one Python client of vqscope-server against the same
Python process calling a minimal synchronous gRPC echo (vqscope-bench-remote --serve-floor, a
process of its own) with no message building, as a ratio beside its goal; and an 8M-point read
through the server against the same read in-process. Every round runs each contender once, in
turn (interleaved); the median of 9 rounds counts. Run by the bench-remote target, or from the
source tree with the build's environment:

    VQSCOPE_LIBRARY=BUILD/src/libvqscope.so.3 VQSCOPE_RPC_PATH=BUILD/server/python \\
        server/bench/bench_remote.py BUILD/server/vqscope-server BUILD/server/vqscope-bench-remote
"""
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "python"))
import grpc  # noqa: E402
import numpy  # noqa: E402
import vqscope  # noqa: E402
import vqscope.remote  # noqa: E402

POINTS = 8 << 20
CALLS = 2000
ROUNDS = 9


def rate(fn):
    t = time.perf_counter()
    for _ in range(CALLS):
        fn()
    return CALLS / (time.perf_counter() - t)


def main(program, bench):
    server = subprocess.Popen([program], stdout=subprocess.PIPE, text=True)
    floor = subprocess.Popen([bench, "--serve-floor"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    words = server.stdout.readline().split()
    address, token = words[3], words[5]
    floor_address = floor.stdout.readline().split()[-1]
    try:
        with vqscope.remote.connect(address, token=token) as client, client.Scope("SIM VQ7312 VXI") as remote, \
                vqscope.Scope("SIM VQ7312 VXI") as local, grpc.insecure_channel(floor_address) as channel:
            wave = numpy.sin(numpy.arange(POINTS) * 1e-3)
            remote.load_waveform("REF1", wave, x_increment=1e-9)
            local.load_waveform("REF1", wave, x_increment=1e-9)
            volts, times = numpy.empty(POINTS), numpy.empty(POINTS)
            here, there = [], []
            for _ in range(ROUNDS):
                t = time.perf_counter()
                local.fetch_into("REF1", volts, times, vqscope.scope.REAL64)
                here.append(time.perf_counter() - t)
                volts[:] = 0
                t = time.perf_counter()
                remote.fetch_into("REF1", volts, times, vqscope.scope.REAL64)
                there.append(time.perf_counter() - t)
                assert (volts == wave).all()
            a, b = statistics.median(here), statistics.median(there)
            print("8M-point read from Python: in-process %.1f ms, through the server %.1f ms: %.1fx "
                  "(the C++ figures hold the read to a minimal gRPC stream)" % (a * 1e3, b * 1e3, b / a))

            # The floor: raw bytes (field 1 = 7) to a minimal echo, no messages built or parsed.
            echo = channel.unary_unary("/vqbench.Floor/Echo")
            ours, floors, locals_ = [], [], []
            for _ in range(ROUNDS):
                ours.append(rate(lambda: remote.points))
                floors.append(rate(lambda: echo(b"\x08\x07")))
                locals_.append(rate(lambda: local.points))
            ratio = statistics.median([a / b for a, b in zip(ours, floors)])
            print("simple query (points) from Python, %d calls a round, median of %d interleaved rounds:" % (CALLS, ROUNDS))
            print("  in-process through the binding              %8.0f calls/s" % statistics.median(locals_))
            print("  one Python client of vqscope-server         %8.0f calls/s" % statistics.median(ours))
            print("  the same client's calls to a minimal echo   %8.0f calls/s" % statistics.median(floors))
            print("  ours / minimal echo                         %8.2fx  (goal: at least 0.8x)%s"
                  % (ratio, "" if ratio >= 0.8 else "  NOT MET"))
    finally:
        floor.stdin.close()
        floor.wait()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    build = os.path.join(ROOT, "build", "server")
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(build, "vqscope-server"),
         sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "vqscope-bench-remote"))
