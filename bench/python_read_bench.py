#!/usr/bin/env python3
"""Times the Python binding's Scope.read_waveform of an 8M-point simulated record (loaded as
REAL64) into the caller's numpy arrays, out=(volts, times), against a numpy copy of n doubles
(numpy.copyto of one array of the record's size), interleaved in one process, and prints the
median ratio of at least 9 repetitions beside its goal, with one thread and with the worker pool.

    bench/python_read_bench.py [path/to/libvqscope.so] [--pool-threads=N]

Each setting of VQSCOPE_THREADS runs in a process of its own, since the pool is sized when the
library first uses it. The read's volts and times are checked against the loaded record and
the running sum once, before the timing.
"""
import os
import subprocess
import sys
import time

POINTS = 8 << 20
REPEATS = 11
CALLS = 5
GOAL = 1.60
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def find_library(args):
    for a in args:
        if not a.startswith("--"):
            return os.path.abspath(a)
    import glob
    found = sorted(glob.glob(os.path.join(ROOT, "build*", "src", "libvqscope.so")), key=os.path.getmtime)
    if not found:
        sys.exit("libvqscope.so not found: pass its path")
    return found[-1]


def measure():
    import numpy as np
    sys.path.insert(0, os.path.join(ROOT, "python"))
    import vqscope

    scope = vqscope.Scope("SIM VQ7312 VXI")
    source = np.sin(np.arange(POINTS) * 1e-3)
    dx = 1e-9
    scope.load_waveform(8, source, dx, data_type=vqscope.REAL64)
    volts, times = np.zeros(POINTS), np.zeros(POINTS)  # touched: every page resident
    copy_from, copy_to = np.ones(POINTS), np.zeros(POINTS)

    got_volts, got_times = scope.read_waveform(8, vqscope.REAL64, out=(volts, times))
    assert got_volts is volts and got_times is times, "the read did not fill the caller's arrays"
    assert np.array_equal(volts.view(np.uint64), source.view(np.uint64)), "volts differ from the record"
    expected_times = np.empty(POINTS)
    expected_times[0] = 0.0
    expected_times[1:] = dx
    # numpy's cumsum adds in order for a one-dimensional float64 array: the serial running sum.
    np.cumsum(expected_times, out=expected_times)
    assert np.array_equal(times.view(np.uint64), expected_times.view(np.uint64)), "times are not the running sum"

    ratios, read_ms, copy_ms = [], [], []
    for _ in range(REPEATS):
        read_s = copy_s = 0.0
        for _ in range(CALLS):
            start = time.perf_counter()
            scope.read_waveform(8, vqscope.REAL64, out=(volts, times))
            read_s += time.perf_counter() - start
            start = time.perf_counter()
            np.copyto(copy_to, copy_from)
            copy_s += time.perf_counter() - start
        ratios.append(read_s / copy_s)
        read_ms.append(read_s / CALLS * 1e3)
        copy_ms.append(copy_s / CALLS * 1e3)
    scope.close()
    median = lambda values: sorted(values)[len(values) // 2]
    ratio = median(ratios)
    print("%-44s %9.3f %9.3f %7.3f %6.2f  %s" % (
        "Scope.read_waveform out=(volts, times)", median(read_ms), median(copy_ms), ratio, GOAL,
        "met" if ratio <= GOAL else "NOT MET"))


def main():
    if os.environ.get("VQBENCH_CHILD"):
        measure()
        return 0
    library = find_library(sys.argv[1:])
    pool = "4"
    for a in sys.argv[1:]:
        if a.startswith("--pool-threads="):
            pool = a.split("=", 1)[1]
    print("%d points, REAL64 from the simulator; ratio = read time / numpy copy of n doubles, interleaved,"
          " median of %d runs of %d calls; %s" % (POINTS, REPEATS, CALLS, library))
    status = 0
    for threads in ("1", pool):
        print("\n== VQSCOPE_THREADS=%s" % threads)
        print("%-44s %9s %9s %7s %6s" % ("figure", "read ms", "copy ms", "ratio", "goal"))
        sys.stdout.flush()
        env = dict(os.environ, VQSCOPE_THREADS=threads, VQSCOPE_LIBRARY=library, VQBENCH_CHILD="1")
        status |= subprocess.run([sys.executable, os.path.abspath(__file__)], env=env).returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
