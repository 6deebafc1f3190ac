"""Test signals on a simulated instrument, checked with numpy: the sampled shapes against their
formulas at the record's times, and every computed measurement against its own computation on
the same record. The library is loaded with ctypes from VQSCOPE_LIBRARY; nothing of the Python
package is used."""
import ctypes
import math
import os

import numpy as np
import pytest

LIBRARY = os.environ.get("VQSCOPE_LIBRARY")
pytestmark = pytest.mark.skipif(not LIBRARY, reason="VQSCOPE_LIBRARY names no driver")

SINE, SQUARE, TRIANGLE, PULSE, NOISE = 1, 2, 3, 4, 5
REAL64 = 4
NO_RESULT = 9.91e37
NO_RESULT_STATUS = 1
INP1 = 0
TRIGGER_INP1 = 10
NAMES = ["NONE", "AC", "AMPL", "AVER", "CAV", "CFR", "CPER", "CRMS", "DC", "ENOB", "FEDG", "FOV", "FPR",
         "FREQ", "FTCR", "FTIM", "HIGH", "LOW", "MAX", "MIN", "MID", "NDUT", "NWID", "PDUT", "PER", "PHAS",
         "PTP", "PWID", "REDG", "ROV", "RPR", "RTCR", "RTIM", "SDEV", "SFDR", "SNDR", "SNR", "THD", "TMAX",
         "TMIN"]
TIMES = {"TMAX", "TMIN", "RTIM", "FTIM", "RTCR", "FTCR", "PER", "CPER", "PWID", "NWID"}

D, I, U, U16 = ctypes.c_double, ctypes.c_int, ctypes.c_uint32, ctypes.c_uint16
P = ctypes.POINTER
SIGNATURES = {
    "vqscopeM_initialize": [ctypes.c_char_p, I, I, P(I)],
    "vqscopeM_close": [I],
    "vqscopeM_sim_signal": [I, I, I, D, D, D],
    "vqscopeM_sim_noise": [I, D, ctypes.c_uint],
    "vqscopeM_sim_measurements": [I, I],
    "vqscopeM_initiate": [I],
    "vqscopeM_single_horizontal_points": [I, U],
    "vqscopeM_single_horizontal_offset_time": [I, D],
    "vqscopeM_single_trigger_level": [I, I, D],
    "vqscopeM_single_trigger_slope": [I, I],
    "vqscopeM_single_measure_method": [I, I],
    "vqscopeM_read_waveform_preamble": [I, I, P(I), P(U), P(I), P(D), P(D), P(D), P(D)],
    "vqscopeM_read_waveform_sized": [I, I, P(D), P(D), U, U, P(U)],
    "vqscopeM_measure_immediate_status": [I, I, I, P(D), P(U16)],
}


@pytest.fixture(scope="module")
def lib():
    library = ctypes.CDLL(LIBRARY)
    for name, argtypes in SIGNATURES.items():
        getattr(library, name).argtypes = argtypes
        getattr(library, name).restype = I
    return library


def ok(status):
    assert status >= 0, status


class Sim:
    """One simulated instrument, opened fresh, triggering on INP1 at the signal's offset."""

    def __init__(self, lib, points):
        self.lib = lib
        handle = I()
        assert lib.vqscopeM_initialize(b"SIM VQ7312 VXI", 0, 0, ctypes.byref(handle)) == 1
        self.h = handle.value
        ok(lib.vqscopeM_single_measure_method(self.h, 0))
        ok(lib.vqscopeM_single_trigger_slope(self.h, 0))
        ok(lib.vqscopeM_single_horizontal_points(self.h, points))
        ok(lib.vqscopeM_sim_measurements(self.h, 1))

    def signal(self, shape, amplitude, frequency, offset, noise=0.0, seed=1):
        ok(self.lib.vqscopeM_single_trigger_level(self.h, TRIGGER_INP1, offset))
        ok(self.lib.vqscopeM_sim_signal(self.h, INP1, shape, amplitude, frequency, offset))
        ok(self.lib.vqscopeM_sim_noise(self.h, noise, seed))
        ok(self.lib.vqscopeM_initiate(self.h))

    def record(self):
        kind, attribute, points = I(), I(), U()
        dt, x0, yi, yo = D(), D(), D(), D()
        ok(self.lib.vqscopeM_read_waveform_preamble(self.h, INP1, ctypes.byref(kind), ctypes.byref(points),
                                                    ctypes.byref(attribute), ctypes.byref(dt), ctypes.byref(x0),
                                                    ctypes.byref(yi), ctypes.byref(yo)))
        volts = np.full(points.value, np.nan)
        got = U()
        ok(self.lib.vqscopeM_read_waveform_sized(self.h, INP1, volts.ctypes.data_as(P(D)), None, REAL64,
                                                 points.value, ctypes.byref(got)))
        assert got.value == points.value
        return volts, dt.value, x0.value

    def measure(self, code):
        value, word = D(float("nan")), U16(0xffff)
        ok(self.lib.vqscopeM_measure_immediate_status(self.h, code, INP1, ctypes.byref(value), ctypes.byref(word)))
        return value.value, word.value

    def close(self):
        self.lib.vqscopeM_close(self.h)


# ---- the shapes ------------------------------------------------------------------------------

def expected_shape(shape, amplitude, frequency, offset, t):
    """The signal at times @p t, triggered on its rise through its own offset."""
    x = frequency * t
    if shape == SINE:
        w = np.sin(2 * np.pi * x)
    elif shape == TRIANGLE:
        w = 1 - 4 * np.abs(np.mod(x + 0.25, 1.0) - 0.5)
    elif shape == SQUARE:
        w = np.where(np.mod(x, 1.0) < 0.5, 1.0, -1.0)
    else:
        w = np.where(np.mod(x, 1.0) < 0.1, 1.0, -1.0)
    return amplitude / 2 * w + offset


@pytest.mark.parametrize("shape,amplitude,frequency,offset", [
    (SINE, 2.0, 1e6, 0.0), (SINE, 0.8, 2.7e6, -0.3), (TRIANGLE, 3.0, 1.3e6, 0.5),
    (SQUARE, 1.0, 4e6, 0.2), (PULSE, 2.0, 1.1e6, -1.0)])
def test_each_shape_is_sampled_at_the_records_times(lib, shape, amplitude, frequency, offset):
    sim = Sim(lib, 4000)
    try:
        sim.signal(shape, amplitude, frequency, offset)
        volts, dt, x0 = sim.record()
    finally:
        sim.close()
    t = x0 + dt * np.arange(volts.size)
    expected = expected_shape(shape, amplitude, frequency, offset, t)
    if shape in (SQUARE, PULSE):
        # A sample on an edge may fall on either side of it.
        p = np.mod(frequency * t, 1.0)
        edge = 0.5 if shape == SQUARE else 0.1
        keep = np.minimum(np.minimum(p, 1 - p), np.abs(p - edge)) > 1e-9
        volts, expected = volts[keep], expected[keep]
    np.testing.assert_allclose(volts, expected, rtol=0, atol=1e-9)
    # Triggered on the rise through the offset: time 0 is on a sample, and on the rise.
    k = int(round(-x0 / dt))
    assert abs(t[k]) < dt * 1e-6


# ---- measurements, computed again --------------------------------------------------------------

def levels(v):
    """Top and base from the 256-bin histogram's modes (the extreme where a half has no mode)."""
    lo, hi = v.min(), v.max()
    if not hi > lo:
        return lo, lo
    width = (hi - lo) / 256
    bins = np.clip(((v - lo) / width).astype(np.int64), 0, 255)
    counts = np.bincount(bins, minlength=256)
    sums = np.bincount(bins, weights=v, minlength=256)
    least = 0.02 * v.size
    b = int(np.argmax(counts[:128]))
    t = 128 + int(np.argmax(counts[128:]))
    base = sums[b] / counts[b] if counts[b] >= least else lo
    top = sums[t] / counts[t] if counts[t] >= least else hi
    return top, base


def crossing(v, i, level, x0, dt):
    a, b = v[i], v[i + 1]
    f = (level - a) / (b - a) if b != a else 0.0
    return x0 + (i + f) * dt


def edges(v, top, base, x0, dt):
    """(rising, falling): each edge as (t10, t50, t90), from the samples beyond 10 % and 90 %."""
    amplitude = top - base
    low, mid, high = base + 0.1 * amplitude, base + 0.5 * amplitude, base + 0.9 * amplitude
    rising, falling = [], []
    if not high > low:
        return rising, falling
    side = np.where(v <= low, -1, np.where(v >= high, 1, 0))
    idx = np.flatnonzero(side)
    s = side[idx]
    for j in np.flatnonzero(s[1:] != s[:-1]) + 1:
        last, i = idx[j - 1], idx[j]
        seg = v[last:i + 1]
        if s[j] == 1:
            m = last + int(np.argmax((seg[:-1] < mid) & (seg[1:] >= mid)))
            rising.append((crossing(v, last, low, x0, dt), crossing(v, m, mid, x0, dt),
                           crossing(v, i - 1, high, x0, dt)))
        else:
            m = last + int(np.argmax((seg[:-1] > mid) & (seg[1:] <= mid)))
            falling.append((crossing(v, last, high, x0, dt), crossing(v, m, mid, x0, dt),
                            crossing(v, i - 1, low, x0, dt)))
    return rising, falling


def hann_amplitude(v, cycles_per_sample):
    n = np.arange(v.size)
    w = 0.5 - 0.5 * np.cos(2 * np.pi * n / v.size)
    x = np.sum(w * v * np.exp(-2j * np.pi * cycles_per_sample * n))
    return 2 * abs(x) / w.sum()


def sine_fit(v, omega):
    """Least squares a cos(omega m) + b sin(omega m) + c, m from the record's middle: three
    parameters, three Gauss-Newton steps in omega as well, three parameters again."""
    m = np.arange(v.size) - (v.size - 1) / 2
    ones = np.ones(v.size)

    def solve(columns):
        return np.linalg.lstsq(np.column_stack(columns), v, rcond=None)[0]

    a, b, c = solve([np.cos(omega * m), np.sin(omega * m), ones])
    for _ in range(3):
        cos, sin = np.cos(omega * m), np.sin(omega * m)
        a, b, c, step = solve([cos, sin, ones, m * (-a * sin + b * cos)])
        omega += step
    a, b, c = solve([np.cos(omega * m), np.sin(omega * m), ones])
    return a, b, c, omega, a * np.cos(omega * m) + b * np.sin(omega * m) + c


def reference(v, dt, x0):
    """Every measurement of the record by name; None where the record cannot give it."""
    r = {}
    mean = v.mean()
    r["NONE"] = 0.0
    r["MAX"], r["MIN"] = v.max(), v.min()
    r["PTP"] = v.max() - v.min()
    r["AVER"] = mean
    r["DC"] = math.sqrt(np.mean(v * v))
    r["AC"] = r["SDEV"] = float(np.std(v))
    r["TMAX"] = x0 + int(np.argmax(v)) * dt
    r["TMIN"] = x0 + int(np.argmin(v)) * dt
    top, base = levels(v)
    amplitude = top - base
    r["HIGH"], r["LOW"], r["AMPL"], r["MID"] = top, base, amplitude, (top + base) / 2
    over, under = v.max() - top, base - v.min()
    r["ROV"] = r["FPR"] = 100 * over / amplitude if amplitude > 0 else None
    r["FOV"] = r["RPR"] = 100 * under / amplitude if amplitude > 0 else None
    rising, falling = edges(v, top, base, x0, dt)
    r["REDG"], r["FEDG"] = float(len(rising)), float(len(falling))
    r["RTIM"] = rising[0][2] - rising[0][0] if rising else None
    r["FTIM"] = falling[0][2] - falling[0][0] if falling else None
    r["RTCR"] = rising[0][1] if rising else None
    r["FTCR"] = falling[0][1] if falling else None
    period = rising[1][1] - rising[0][1] if len(rising) >= 2 else None
    r["PER"] = period
    r["FREQ"] = 1 / period if period else None
    cycle = (rising[-1][1] - rising[0][1]) / (len(rising) - 1) if len(rising) >= 2 else None
    r["CPER"] = cycle
    r["CFR"] = 1 / cycle if cycle else None
    r["CAV"] = r["CRMS"] = None
    if cycle:
        first = math.ceil((rising[0][1] - x0) / dt)
        last = math.ceil((rising[-1][1] - x0) / dt)
        whole = v[first:last]
        r["CAV"], r["CRMS"] = whole.mean(), math.sqrt(np.mean(whole * whole))

    def width(a, b):
        if not a:
            return None
        after = [e[1] for e in b if e[1] > a[0][1]]
        return after[0] - a[0][1] if after else None

    r["PWID"], r["NWID"] = width(rising, falling), width(falling, rising)
    r["PDUT"] = 100 * r["PWID"] / period if r["PWID"] is not None and period else None
    r["NDUT"] = 100 * r["NWID"] / period if r["NWID"] is not None and period else None
    r["PHAS"] = None
    if period:
        nearest = min((e[1] for e in rising), key=abs)
        degrees = -360 * nearest / period
        r["PHAS"] = degrees - 360 * math.floor((degrees + 180) / 360)
    for name in ("THD", "SNR", "SNDR", "ENOB", "SFDR"):
        r[name] = None
    if cycle:
        a, b, _, omega, fit = sine_fit(v, 2 * np.pi * dt / cycle)
        fundamental = (a * a + b * b) / 2
        rest = v - fit
        harmonic = [hann_amplitude(rest, h * omega / (2 * np.pi)) ** 2 / 2 for h in range(2, 11)
                    if h * omega < np.pi]
        harmonics = sum(harmonic)
        noise = max(np.mean(rest * rest) - harmonics, 0.0)
        floor = max(1e-12 * np.var(v), 1e-30)  # below it, powers are under the precision
        db = lambda ratio: 10 * math.log10(ratio)  # noqa: E731
        r["THD"] = db(max(harmonics, floor) / max(fundamental, floor))
        r["SNR"] = db(max(fundamental, floor) / max(noise, floor))
        r["SNDR"] = db(max(fundamental, floor) / max(noise + harmonics, floor))
        r["ENOB"] = (r["SNDR"] - 1.76) / 6.02
        r["SFDR"] = db(max(fundamental, floor) / max(max(harmonic, default=0.0), floor))
    return r


CASES = [
    ("sine", SINE, 2.0, 1e6, 0.0, 0.0),
    ("noisy sine", SINE, 2.0, 1e6, 0.1, 0.02),
    ("square", SQUARE, 3.0, 2.2e6, -0.5, 0.0),
    ("noisy square", SQUARE, 3.0, 2.2e6, -0.5, 0.03),
    ("triangle", TRIANGLE, 4.0, 1.3e6, 1.0, 0.0),
    ("noisy triangle", TRIANGLE, 4.0, 1.3e6, 1.0, 0.01),
    ("pulse", PULSE, 2.0, 1.1e6, 0.3, 0.0),
    ("noisy pulse", PULSE, 2.0, 1.1e6, 0.3, 0.02),
    ("noise", NOISE, 1.0, 1.0, 0.0, 0.0),
]


@pytest.mark.parametrize("points", [10000, 100000])
@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_every_computed_measurement_matches_numpy_on_the_same_record(lib, case, points):
    _, shape, amplitude, frequency, offset, noise = case
    sim = Sim(lib, points)
    try:
        sim.signal(shape, amplitude, frequency, offset, noise)
        volts, dt, x0 = sim.record()
        measured = {name: sim.measure(code) for code, name in enumerate(NAMES)}
    finally:
        sim.close()
    expected = reference(volts, dt, x0)
    problems = []
    for name in NAMES:
        value, word = measured[name]
        want = expected[name]
        if want is None:
            if (value, word) != (NO_RESULT, NO_RESULT_STATUS):
                problems.append("%s: %r (status %d), the record gives none" % (name, value, word))
            continue
        if word != 0:
            problems.append("%s: status %d, numpy %r" % (name, word, want))
            continue
        tolerance = max(1e-3 * abs(want), 1e-12)
        if name in TIMES:
            tolerance = max(tolerance, dt)
        if not abs(value - want) <= tolerance:
            problems.append("%s: %r, numpy %r" % (name, value, want))
    assert not problems, "\n".join(problems)
    # The measurements that every periodic shape gives must be there.
    if shape != NOISE:
        for name in ("FREQ", "PER", "RTIM", "FTIM", "PWID", "THD"):
            assert expected[name] is not None, name
        assert abs(expected["FREQ"] - frequency) < frequency * 2e-3


def test_a_flat_record_gives_no_edge_measurements(lib):
    sim = Sim(lib, 2000)
    try:
        sim.signal(SINE, 0.0, 1e6, 0.25)
        measured = {name: sim.measure(code) for code, name in enumerate(NAMES)}
    finally:
        sim.close()
    for name in ("FREQ", "PER", "RTIM", "FTIM", "PWID", "NWID", "PDUT", "THD", "SNR", "ROV", "PHAS"):
        assert measured[name] == (NO_RESULT, NO_RESULT_STATUS), name
    assert measured["AVER"][1] == 0 and abs(measured["AVER"][0] - 0.25) < 1e-12
    assert measured["REDG"] == (0.0, 0)
