#!/usr/bin/env python3
"""Times Scope.read_waveform of an 8M-point REAL64 record into the caller's arrays (volts and
times) through vqscope-server on a unix socket, where the record comes through shared memory
(the session's memory file, kept mapped), against the same read in process; goal: at most 3x.
The streamed read through the same server (connect(..., shared_memory=False), a second client
attached to the same session) is printed beside it for comparison, not against a goal. The
three are interleaved in one process, median of 9 rounds.

The server is the program VQSCOPE_SERVER names, started here on a unix socket in a scratch
directory with its token in a file of mode 0600; the script waits for its printed address.

    PYTHONPATH=python VQSCOPE_LIBRARY=build/src/libvqscope.so.3 VQSCOPE_SERVER=build/server/vqscope-server \\
        VQSCOPE_RPC_PATH=build/server/python python3 bench/python_shared_read_bench.py

Every read is checked once against the loaded record before the timing.
"""
import os
import secrets
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "python"))
import numpy as np  # noqa: E402

import vqscope  # noqa: E402

POINTS = 8 << 20
ROUNDS = 9
GOAL = 3.0
REF1 = 8


def started(command, prefix):
    """A process started for the run and the rest of its first line that starts with prefix."""
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    for line in proc.stdout:
        if line.startswith(prefix):
            return proc, line[len(prefix):].split()[0]
    raise SystemExit("%s did not start" % command[0])


def timed(read):
    start = time.perf_counter()
    read()
    return time.perf_counter() - start


def measure(address, token):
    import vqscope.remote
    source = np.sin(np.arange(POINTS) * 1e-3)
    dx = 1e-9
    arrays = {name: (np.zeros(POINTS), np.zeros(POINTS)) for name in ("local", "shared", "streamed")}
    with vqscope.Scope("SIM VQ7312 VXI") as local, \
            vqscope.remote.connect(address, token=token) as client, \
            vqscope.remote.connect(address, token=token, shared_memory=False) as other:
        remote = client.Scope("SIM VQ7312 VXI")
        client.share(remote, "bench")
        streamed = other.attach("bench")
        local.load_waveform(REF1, source, dx, data_type=vqscope.REAL64)
        remote.load_waveform(REF1, source, dx, data_type=vqscope.REAL64)
        reads = {
            "local": lambda: local.read_waveform(REF1, vqscope.REAL64, out=arrays["local"]),
            "shared": lambda: remote.read_waveform(REF1, vqscope.REAL64, out=arrays["shared"]),
            "streamed": lambda: streamed.read_waveform(REF1, vqscope.REAL64, out=arrays["streamed"]),
        }
        for name, read in reads.items():
            read()
            volts, times = arrays[name]
            assert np.array_equal(volts, source), "%s: volts differ from the record" % name
            assert np.array_equal(times, arrays["local"][1]), "%s: times differ from the in-process read" % name
        assert client.transport.shared_memory and not other.transport.shared_memory
        figures = {name: [] for name in reads}
        ratios = []
        for _ in range(ROUNDS):
            took = {name: timed(read) for name, read in reads.items()}
            for name, seconds in took.items():
                figures[name].append(seconds)
            ratios.append(took["shared"] / took["local"])
        streamed.close()
        remote.close()
    ms = {name: statistics.median(values) * 1e3 for name, values in figures.items()}
    ratio = statistics.median(ratios)
    print("%d points, REAL64, volts and times into the caller's arrays; interleaved, median of %d rounds"
          % (POINTS, ROUNDS))
    print("%-46s %9.1f ms" % ("in process", ms["local"]))
    print("%-46s %9.1f ms  ratio %5.2f  (goal <= %.1f) %s" % (
        "through the server, shared memory", ms["shared"], ratio, GOAL, "met" if ratio <= GOAL else "NOT MET"))
    print("%-46s %9.1f ms  ratio %5.2f  (for comparison)" % (
        "through the server, streamed", ms["streamed"], statistics.median(
            s / l for s, l in zip(figures["streamed"], figures["local"]))))
    return 0 if ratio <= GOAL else 1


def main():
    program = os.environ.get("VQSCOPE_SERVER")
    if not program:
        print("skipped: set VQSCOPE_SERVER to the vqscope-server program")
        return 0
    with tempfile.TemporaryDirectory() as directory:
        token = secrets.token_hex(24)
        path = os.path.join(directory, "token")
        with os.fdopen(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as f:
            f.write(token)
        server, address = started([program, "--listen", "unix:" + os.path.join(directory, "server.sock"),
                                   "--token-file", path], "vqscope-server listening on ")
        try:
            return measure(address, token)
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
