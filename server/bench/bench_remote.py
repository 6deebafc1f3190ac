#!/usr/bin/python3
"""Simple-query calls per second from one Python client of vqscope-server, and an 8M-point read
through it against the same read in-process (interleaved, median of 9). Prints each figure next
to its goal. Run from the source tree with the build's environment:

    VQSCOPE_LIBRARY=BUILD/src/libvqscope.so.3 VQSCOPE_RPC_PATH=BUILD/server/python \\
        server/bench/bench_remote.py BUILD/server/vqscope-server
"""
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "python"))
import numpy  # noqa: E402
import vqscope  # noqa: E402
import vqscope.remote  # noqa: E402

POINTS = 8 << 20
CALLS = 20000


def main(program):
    server = subprocess.Popen([program], stdout=subprocess.PIPE, text=True)
    words = server.stdout.readline().split()
    address, token = words[3], words[5]
    try:
        with vqscope.remote.connect(address, token=token) as client, client.Scope("SIM VQ7312 VXI") as remote, \
                vqscope.Scope("SIM VQ7312 VXI") as local:
            wave = numpy.sin(numpy.arange(POINTS) * 1e-3)
            remote.load_waveform("REF1", wave, x_increment=1e-9)
            local.load_waveform("REF1", wave, x_increment=1e-9)
            volts, times = numpy.empty(POINTS), numpy.empty(POINTS)
            here, there = [], []
            for _ in range(9):
                t = time.perf_counter()
                local.fetch_into("REF1", volts, times, vqscope.scope.REAL64)
                here.append(time.perf_counter() - t)
                t = time.perf_counter()
                remote.fetch_into("REF1", volts, times, vqscope.scope.REAL64)
                there.append(time.perf_counter() - t)
            assert volts[-1] == wave[-1]
            a, b = statistics.median(here), statistics.median(there)
            print("8M-point read from Python: in-process %.1f ms, through the server %.1f ms: ratio %.1f "
                  "(goal for the C++ client: at most 4)" % (a * 1e3, b * 1e3, b / a))
            rates = []
            for _ in range(3):
                t = time.perf_counter()
                for _ in range(CALLS):
                    remote.points
                rates.append(CALLS / (time.perf_counter() - t))
            print("simple query from one Python client: %.0f calls/s (goal: at least 5000)" % statistics.median(rates))
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "server", "vqscope-server"))
