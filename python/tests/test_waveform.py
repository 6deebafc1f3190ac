"""Waveforms: reads into the caller's arrays make no new array, arrays that cannot take the
record are refused before anything is written, and loads take only one-dimensional real
numbers."""
import array
import ctypes
import tracemalloc

import pytest

import standin_io
import vqscope

numpy = pytest.importorskip("numpy")

POINTS = 100_000


@pytest.fixture
def loaded(scope):
    """REF1 holding a ramp of POINTS points, 1 ns apart."""
    wave = numpy.linspace(-1.0, 1.0, POINTS)
    scope.load_waveform("REF1", wave, x_increment=1e-9)
    return scope, wave


def test_read_into_numpy_arrays_fills_and_returns_them(loaded):
    scope, wave = loaded
    volts, times = numpy.full(POINTS, numpy.nan), numpy.full(POINTS, numpy.nan)
    got_volts, got_times = scope.read_waveform("REF1", vqscope.REAL64, out=(volts, times))
    assert got_volts is volts and got_times is times
    numpy.testing.assert_array_equal(volts, wave)
    assert times[1] == 1e-9 and times[-1] == pytest.approx((POINTS - 1) * 1e-9)


def test_longer_arrays_come_back_as_views_of_the_record(loaded):
    scope, wave = loaded
    volts, times = numpy.full(POINTS + 5, 7.0), array.array("d", bytes(8 * (POINTS + 5)))
    got_volts, got_times = scope.read_waveform("REF1", vqscope.REAL64, out=(volts, times))
    assert len(got_volts) == len(got_times) == POINTS
    assert numpy.shares_memory(got_volts, volts) and got_times.obj is times
    assert list(volts[POINTS:]) == [7.0] * 5  # past the record: untouched
    numpy.testing.assert_array_equal(got_volts, wave)
    assert got_times[2] == times[2] == 2e-9


def test_only_volts_or_only_times(loaded):
    scope, wave = loaded
    times = numpy.empty(POINTS)
    volts, got_times = scope.read_waveform("REF1", vqscope.REAL64, out=(None, times))
    assert volts is None and got_times is times and times[3] == pytest.approx(3e-9)
    volts = array.array("d", bytes(8 * POINTS))
    assert scope.fetch_into("ref1", volts, None, "real64") == POINTS
    assert volts[-1] == 1.0


@pytest.mark.local_only  # through a server the record arrives in messages, copied into the arrays
def test_reads_into_the_callers_arrays_allocate_no_array(loaded):
    scope, _wave = loaded
    volts, times = numpy.empty(POINTS), numpy.empty(POINTS)
    scope.read_waveform("REF1", vqscope.REAL64, out=(volts, times))  # warm up

    def peak(read):
        tracemalloc.start()
        try:
            for _ in range(5):
                read()
            return tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()

    into = peak(lambda: scope.read_waveform("REF1", vqscope.REAL64, out=(volts, times)))
    fresh = peak(lambda: scope.read_waveform("REF1", vqscope.REAL64))
    assert fresh >= 2 * 8 * POINTS  # the measurement sees numpy's arrays
    assert into < 8 * POINTS / 20, (into, fresh)


SHORT = [  # (id, arrays given as out for a record of POINTS points)
    ("volts short", lambda: (numpy.zeros(POINTS - 1), numpy.zeros(POINTS))),
    ("times short", lambda: (numpy.zeros(POINTS), array.array("d", bytes(8 * (POINTS - 1))))),
    ("volts empty", lambda: (numpy.zeros(0), None)),
]


@pytest.mark.parametrize("arrays", [s[1] for s in SHORT], ids=[s[0] for s in SHORT])
def test_arrays_shorter_than_the_record_are_refused_untouched(loaded, arrays):
    scope, _wave = loaded
    volts, times = arrays()
    with pytest.raises(ValueError, match="shorter than the record"):
        scope.read_waveform("REF1", vqscope.REAL64, out=(volts, times))
    for given in (volts, times):
        assert given is None or not any(given)


def _read_only(size):
    frozen = numpy.zeros(size)
    frozen.flags.writeable = False
    return frozen


UNUSABLE = [  # (id, out arrays, exception)
    ("float32", lambda: (numpy.zeros(POINTS, dtype=numpy.float32), None), ValueError),
    ("two-dimensional", lambda: (numpy.zeros((2, POINTS)), None), ValueError),
    ("strided", lambda: (numpy.zeros(2 * POINTS)[::2], None), ValueError),
    ("read-only", lambda: (_read_only(POINTS), None), ValueError),
    ("a list", lambda: ([0.0] * POINTS, None), TypeError),
    ("array of ints", lambda: (array.array("l", [0] * POINTS), None), TypeError),
]


@pytest.mark.parametrize("arrays, exception", [u[1:] for u in UNUSABLE], ids=[u[0] for u in UNUSABLE])
def test_arrays_that_cannot_take_doubles_are_refused(loaded, arrays, exception):
    scope, _wave = loaded
    volts, times = arrays()
    with pytest.raises(exception):
        scope.read_waveform("REF1", vqscope.REAL64, out=(volts, times))


def test_volts_and_times_must_not_share_memory(loaded):
    scope, _wave = loaded
    both = numpy.zeros(2 * POINTS)
    for volts, times in ((both, both), (both[:POINTS], both[POINTS // 2:POINTS // 2 + POINTS])):
        with pytest.raises(ValueError, match="share memory"):
            scope.read_waveform("REF1", vqscope.REAL64, out=(volts, times))
    assert not both.any()
    # Side by side in one buffer is fine.
    scope.read_waveform("REF1", vqscope.REAL64, out=(both[:POINTS], both[POINTS:]))
    assert both[POINTS + 1] == 1e-9


BAD_LOADS = [  # (id, volts, exception)
    ("two-dimensional", lambda: numpy.zeros((2, 3)), ValueError),
    ("nested list", lambda: [[0.1, 0.2], [0.3, 0.4]], ValueError),
    ("complex array", lambda: numpy.array([1 + 2j, 3 + 0j]), TypeError),
    ("complex list", lambda: [0.5, 1j], TypeError),
    ("text", lambda: ["0.1", "0.2"], TypeError),
    ("scalar", lambda: 0.5, ValueError),
]


@pytest.mark.parametrize("volts, exception", [b[1:] for b in BAD_LOADS], ids=[b[0] for b in BAD_LOADS])
def test_loads_take_only_one_dimensional_real_numbers(loaded, volts, exception):
    scope, wave = loaded
    with pytest.raises(exception):
        scope.load_waveform("REF1", volts(), x_increment=1e-6)
    numpy.testing.assert_array_equal(scope.read_waveform("REF1", vqscope.REAL64)[0], wave)


def test_loads_take_integers_and_array_d(scope):
    scope.load_waveform("REF2", numpy.arange(-3, 4, dtype=numpy.int16), x_increment=1e-3)
    assert list(scope.read_waveform("REF2", "REAL64")[0]) == [-3.0, -2.0, -1.0, 0.0, 1.0, 2.0, 3.0]
    scope.load_waveform("REF3", array.array("d", [0.5, -0.5]), x_increment=1e-3)
    assert list(scope.read_waveform("REF3", "REAL64")[0]) == [0.5, -0.5]


# ---- an instrument whose record or error queue grows after the caller sized its arrays ----

_RESPONDER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p,
                              ctypes.POINTER(ctypes.c_char), ctypes.c_size_t)
RECORD_ADDRESS = 4096
GROWN = 6  # points of the record once it has grown from 3


class _Growing:
    """Answers the preamble query with 3 points the first ``short`` times, then GROWN; the
    error count with ``queue`` and the error queries with 1, 2, 3, ..."""

    def __init__(self, short, queue=0):
        self.short, self.queue, self.preambles, self.codes = short, queue, 0, 0
        self.callback = _RESPONDER(self.respond)

    def respond(self, _context, _handle, query, reply, size):
        query = query.decode()
        if query.startswith("TRAC:PRE?"):
            self.preambles += 1
            text = "1,%d,1,1e-06,0,0.5,0" % (3 if self.preambles <= self.short else GROWN)
        elif query.startswith("TRAC:LOAD:"):
            text = str(RECORD_ADDRESS)
        elif query == "SYST:ERR:COUN?":
            text = str(self.queue)
        elif query == "SYST:ERR?":
            self.codes += 1
            text = '-%d,"error"' % self.codes
        else:
            return 1
        data = text.encode()[:size - 1] + b"\0"
        ctypes.memmove(reply, data, len(data))
        return 0


@pytest.fixture
def standin():
    """The stand-in I/O library the driver loads in the build tree, or a skip elsewhere."""
    io = standin_io.library()
    io.vqlinkctl_reset()
    config = io.vqlinkctl_default_config(0x12000201)
    assert io.vqlinkctl_register(b"PXI0::7::INSTR", ctypes.byref(config)) == 0
    yield io
    io.vqlinkctl_reset()


def _open(io, growing):
    scope = vqscope.Scope("PXI0::7::INSTR", id_query=False, reset=False)
    handle = io.vqlinkctl_handle(b"PXI0::7::INSTR")
    codes = (ctypes.c_int16 * GROWN)(*[100 * i for i in range(GROWN)])
    assert io.vqlinkctl_memory_write(handle, RECORD_ADDRESS, codes, ctypes.sizeof(codes)) == 0
    assert io.vqlinkctl_set_responder(handle, growing.callback, None) == 0
    return scope


def test_a_record_that_grows_between_reads_is_read_whole_after_growing(standin):
    growing = _Growing(short=1)  # the first preamble query sees 3 points, every later one 6
    with _open(standin, growing) as scope:
        # One read, one preamble: the record as the instrument reported it then.
        volts, times = scope.read_waveform("INP1", vqscope.INT16)
        assert list(volts) == [50.0 * i for i in range(3)] and len(times) == 3
        # Longer than the last read of the channel: refused with its length, read again whole.
        volts, times = scope.read_waveform("INP1", vqscope.INT16)
    assert list(volts) == [50.0 * i for i in range(GROWN)]
    assert len(times) == GROWN and times[-1] == pytest.approx(5e-6)


def test_arrays_sized_before_the_record_grew_are_refused_untouched(standin):
    growing = _Growing(short=1)
    with _open(standin, growing) as scope:
        points = scope.preamble("INP1").points
        volts, times = numpy.full(points, 7.0), array.array("d", [7.0] * points)
        with pytest.raises(ValueError, match="shorter than the record \\(%d points\\)" % GROWN):
            scope.fetch_into("INP1", volts, times, vqscope.INT16)
        with pytest.raises(ValueError, match="shorter than the record"):
            scope.read_waveform("INP1", vqscope.INT16, out=(volts, None))
    assert list(volts) == [7.0] * 3 and list(times) == [7.0] * 3


@pytest.mark.parametrize("queue", [0, 3, 16, 40])
def test_the_error_queue_is_read_whole_whatever_its_length(standin, queue):
    growing = _Growing(short=0, queue=queue)
    with _open(standin, growing) as scope:
        assert scope.errors() == [-(i + 1) for i in range(queue)]
    assert growing.codes == queue, "each code was asked for once"


def test_an_error_count_no_queue_holds_is_refused_before_any_code_is_read(standin):
    growing = _Growing(short=0, queue=2147483647)
    with _open(standin, growing) as scope:
        with pytest.raises(vqscope.Error, match="queued errors"):
            scope.errors()
    assert growing.codes == 0


def test_the_simulated_error_queue_is_empty(scope):
    assert scope.errors() == []
