#!/usr/bin/env python3
"""Every computed measurement of a simulated instrument on a 1M-point record, against numpy
computing the same measurements on the same record (the computation the test of the computed
measurements checks against, python/tests/test_sim_signals.py). Interleaved in one process,
median of 9 rounds each; prints both times, their ratio and the goal.

    sim_numpy_compare.py LIBRARY
"""
import ctypes
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "python", "tests"))
os.environ["VQSCOPE_LIBRARY"] = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("VQSCOPE_LIBRARY", "")

import test_sim_signals as reference  # noqa: E402  (the numpy computation, and its ctypes set-up)

ROUNDS = 9
POINTS = 1_000_000
GOAL = 1.0  # the driver's time over numpy's: at most this


def main():
    if not os.environ["VQSCOPE_LIBRARY"]:
        raise SystemExit(__doc__)
    lib = ctypes.CDLL(os.environ["VQSCOPE_LIBRARY"])
    for name, argtypes in reference.SIGNATURES.items():
        getattr(lib, name).argtypes = argtypes
        getattr(lib, name).restype = ctypes.c_int
    sim = reference.Sim(lib, POINTS)
    sim.signal(reference.SINE, 2.0, 1e6, 0.0, 0.01)
    volts, dt, x0 = sim.record()
    driver, numpy = [], []
    try:
        for _ in range(ROUNDS):
            start = time.perf_counter()
            for code in range(len(reference.NAMES)):
                sim.measure(code)
            driver.append(time.perf_counter() - start)
            start = time.perf_counter()
            reference.reference(volts, dt, x0)
            numpy.append(time.perf_counter() - start)
    finally:
        sim.close()
    d, n = statistics.median(driver), statistics.median(numpy)
    print("every measurement code 0-39 on a %d-point noisy sine (median of %d, interleaved):" % (POINTS, ROUNDS))
    print("  driver %.3f s, numpy %.3f s: ratio %.2f   (goal: at most %.1f) %s"
          % (d, n, d / n, GOAL, "met" if d / n <= GOAL else "MISSED"))


if __name__ == "__main__":
    main()
