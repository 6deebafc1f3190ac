"""Threads sharing one Scope: the driver holds the session for each call, and a reader groups
the calls of one read with the session lock. Bounded iterations; no test waits for time."""
import array
import ctypes
import os
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))

import vqscope  # noqa: E402

ROUNDS = 300
POINTS = 400


def _shapes(points):
    return [array.array("d", [0.5 * i for i in range(points)]),
            array.array("d", [-2.0 * i - 1.0 for i in range(points)])]


def _run(*targets):
    """Runs each target on its own thread, all released at once; re-raises the first error."""
    errors = []
    start = threading.Barrier(len(targets))

    def wrapped(target):
        try:
            start.wait()
            target()
        except BaseException as error:  # noqa: B902 - reported on the main thread
            errors.append(error)

    threads = [threading.Thread(target=wrapped, args=(t,)) for t in targets]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]


def _read(scope, channel, points):
    volts = array.array("d", bytes(8 * points))
    vqscope.call("vqscopeM_read_waveform", scope.handle, channel,
                 ctypes.cast(volts.buffer_info()[0], ctypes.POINTER(ctypes.c_double)), None, 4)
    return volts


def _load(scope, channel, volts):
    vqscope.call("vqscopeM_load_waveform", scope.handle, channel,
                 ctypes.cast(volts.buffer_info()[0], ctypes.POINTER(ctypes.c_double)), 1, len(volts),
                 1, 4, 1e-9, 0.0, 1.0, 0.0)


def test_one_thread_loads_ref1_while_another_reads_it():
    # The reproduction: a read used to copy from the record the other thread's load had freed.
    with vqscope.Scope("SIM VQ7312 VXI") as scope:
        shapes = _shapes(POINTS)
        expected = []
        for shape in shapes:
            _load(scope, 8, shape)
            expected.append(_read(scope, 8, POINTS))
        assert expected[0] != expected[1]
        torn = []

        def loader():
            for i in range(ROUNDS):
                _load(scope, 8, shapes[i % 2])

        def reader():
            for _ in range(ROUNDS):
                volts = _read(scope, 8, POINTS)
                if volts != expected[0] and volts != expected[1]:
                    torn.append(volts)

        _run(loader, reader)
        assert not torn, "a read gave a mix of two loads"


def test_a_reader_groups_its_preamble_and_read_with_the_session_lock():
    # Loads of two lengths: the point count of the preamble holds for the read only while the
    # reader holds the session from the one to the other.
    with vqscope.Scope("SIM VQ7312 VXI") as scope:
        shapes = [_shapes(100)[0], _shapes(POINTS)[1]]
        expected = {}
        for shape in shapes:
            _load(scope, 9, shape)
            expected[len(shape)] = _read(scope, 9, len(shape))
        wrong = []

        def loader():
            for i in range(ROUNDS):
                _load(scope, 9, shapes[i % 2])

        def reader():
            points = ctypes.c_uint32()
            scratch = [ctypes.c_int(), ctypes.c_int()] + [ctypes.c_double() for _ in range(4)]
            for _ in range(ROUNDS):
                locked = ctypes.c_int(0)
                vqscope.call("vqscopeM_lock_session", scope.handle, ctypes.byref(locked))
                try:
                    vqscope.call("vqscopeM_read_waveform_preamble", scope.handle, 9, ctypes.byref(scratch[0]),
                                 ctypes.byref(points), ctypes.byref(scratch[1]),
                                 *[ctypes.byref(v) for v in scratch[2:]])
                    volts = _read(scope, 9, points.value)
                finally:
                    vqscope.call("vqscopeM_unlock_session", scope.handle, ctypes.byref(locked))
                assert locked.value == 0
                if expected.get(points.value) != volts:
                    wrong.append(points.value)

        _run(loader, reader)
        assert not wrong


def test_unlocking_a_session_the_thread_does_not_hold_raises_with_its_status():
    with vqscope.Scope("SIM VQ7312 VXI") as scope:
        try:
            vqscope.call("vqscopeM_unlock_session", scope.handle, None)
        except vqscope.Error as error:
            assert error.status == -904
        else:
            raise AssertionError("unlock without a lock succeeded")
