#!/usr/bin/env python3
"""Times vqscopeM_convert_code_to_volt against numpy's codes.astype(numpy.float64) * inc + orig
on records of 8M points, in one process, and prints how many times faster the driver is.

    bench/numpy_compare.py [path/to/libvqscope.so]

Without numpy it installs Debian's python3-numpy when run as root (and runs again under the
system interpreter that package serves); otherwise it says what to install. The results of both
are compared bit for bit.
"""
import ctypes
import glob
import os
import shutil
import subprocess
import sys
import time

POINTS = 8 << 20
REPEATS = 15
SYSTEM_PYTHON = "/usr/bin/python3"


def import_numpy():
    try:
        import numpy  # noqa: F401
        return numpy
    except ImportError:
        pass
    here = os.path.realpath(sys.executable)
    if os.path.exists(SYSTEM_PYTHON) and here != os.path.realpath(SYSTEM_PYTHON):
        # Debian's numpy serves the system interpreter: try that one first.
        probe = subprocess.run([SYSTEM_PYTHON, "-c", "import numpy"], capture_output=True)
        if probe.returncode == 0:
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    if os.geteuid() == 0 and shutil.which("apt-get"):
        print("numpy is missing: installing python3-numpy", flush=True)
        subprocess.run(["apt-get", "install", "-y", "python3-numpy"], check=True)
        if os.path.exists(SYSTEM_PYTHON) and here != os.path.realpath(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        import numpy  # noqa: F401
        return numpy
    sys.exit("numpy is missing: run  apt-get install python3-numpy  as root")


def find_library(argv):
    if len(argv) > 1:
        return argv[1]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = sorted(glob.glob(os.path.join(root, "build*", "src", "libvqscope.so")), key=os.path.getmtime)
    if not found:
        sys.exit("libvqscope.so not found: pass its path")
    return found[-1]


def median_seconds(call):
    call()  # warm: pages resident, code loaded
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    times.sort()
    return times[len(times) // 2]


def main():
    np = import_numpy()
    library = find_library(sys.argv)
    lib = ctypes.CDLL(library)
    convert = lib.vqscopeM_convert_code_to_volt
    convert.restype = ctypes.c_int
    convert.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_int,
                        ctypes.c_int, ctypes.c_uint32, ctypes.c_double, ctypes.c_double,
                        ctypes.c_double, ctypes.c_double, ctypes.c_void_p]
    inc, orig = 0.001, 0.5
    rng = np.random.default_rng(7)
    volts = np.empty(POINTS, dtype=np.float64)
    volts.fill(0.0)
    print("%d points, median of %d runs, %s" % (POINTS, REPEATS, library))
    print("%-8s %12s %12s %10s %8s" % ("codes", "numpy ms", "driver ms", "faster", "exact"))
    worst = None
    for name, dtype, code in (("int8", np.int8, 0), ("int16", np.int16, 1), ("int32", np.int32, 2)):
        info = np.iinfo(dtype)
        codes = rng.integers(info.min, info.max, size=POINTS, endpoint=True, dtype=dtype)

        def with_numpy():
            return codes.astype(np.float64) * inc + orig

        def with_driver():
            status = convert(0, 0, codes.ctypes.data, code, 1, 1, POINTS, inc, orig, 1e-9, 0.0,
                             volts.ctypes.data)
            if status != 0:
                sys.exit("conversion failed: %d" % status)

        t_numpy = median_seconds(with_numpy)
        t_driver = median_seconds(with_driver)
        exact = np.array_equal(with_numpy().view(np.uint64), volts.view(np.uint64))
        factor = t_numpy / t_driver
        worst = factor if worst is None else min(worst, factor)
        print("%-8s %12.3f %12.3f %9.2fx %8s" % (name, t_numpy * 1e3, t_driver * 1e3, factor,
                                                 "yes" if exact else "NO"))
    print("slowest case: %.2f times faster than numpy (goal: at least 2)" % worst)


if __name__ == "__main__":
    main()
