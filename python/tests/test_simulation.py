"""The simulated instrument's test signals and computed measurements by the Scope's own names,
on both transports: every argument of simulate_signal reaches the signal the next acquisition
samples, and computed_measurements moves measurements between the result table and the
records, read back as it was set."""
import pytest

import vqscope
from test_waveform import standin  # noqa: F401 - the stand-in I/O library with a card registered

numpy = pytest.importorskip("numpy")

POINTS = 10000  # at the reset's 500 MS/s: 20 us, ten periods of the slowest signal below

SIGNALS = [  # (id, arguments of simulate_signal, channel sampled, peak-to-peak, frequency, mean)
    ("sine by names", ("INP1", "sine", 2.0, 1e6, 0.0), "INP1", 2.0, 1e6, 0.0),
    ("square by members", (vqscope.ChannelId.INP2, vqscope.SimSignal.SQUARE, 1.0, 2e6, 0.25), "INP2", 1.0, 2e6, 0.25),
    ("triangle by numbers, default offset", (2, 3, 0.5, 5e5), "INP3", 0.5, 5e5, 0.0),
    ("square, negative offset, lower case", ("inp4", "Square", 0.2, 5e6, -0.3), "INP4", 0.2, 5e6, -0.3),
]


@pytest.mark.parametrize("arguments, channel, ptp, frequency, mean", [s[1:] for s in SIGNALS],
                         ids=[s[0] for s in SIGNALS])
def test_simulate_signal_gives_the_input_what_the_acquisition_samples(scope, no_warnings, arguments, channel, ptp,
                                                                      frequency, mean):
    scope.points = POINTS
    scope.channel(channel).range = 4.0  # every signal inside the range: nothing clipped
    scope.simulate_signal(*arguments)
    scope.capture(5)
    volts, _times = scope.read_waveform(channel, vqscope.REAL64)
    assert len(volts) == POINTS
    amplitude = ptp / 2
    assert volts.max() == pytest.approx(mean + amplitude, abs=1e-3 * ptp)
    assert volts.min() == pytest.approx(mean - amplitude, abs=1e-3 * ptp)
    scope.computed_measurements = True
    assert scope.measure("PTP", channel) == pytest.approx(ptp, rel=1e-3)
    assert scope.measure("FREQ", channel) == pytest.approx(frequency, rel=1e-3)
    assert scope.measure("AVER", channel) == pytest.approx(mean, abs=1e-3 * ptp)
    # Only the input named got a signal: another one still holds no record.
    with pytest.raises(vqscope.Error) as info:
        scope.read_waveform("INP1" if channel != "INP1" else "INP2", vqscope.REAL64)
    assert info.value.status == vqscope.ERROR_OPEN


def test_a_signal_outside_its_ranges_is_refused_and_none_takes_it_away(scope):
    scope.points = POINTS
    for arguments in [("INP1", "sine", -1.0, 1e6), ("INP1", "sine", 1.0, 0.0), ("INP1", "sine", 1.0, 1e6, 2000.0)]:
        with pytest.raises(vqscope.Error) as info:
            scope.simulate_signal(*arguments)
        assert info.value.status == vqscope.ERROR_OUT_OF_RANGE, arguments
    with pytest.raises(vqscope.UnknownNameError):
        scope.simulate_signal("INP1", "sawtooth", 1.0, 1e6)
    scope.simulate_signal("INP1", "sine", 1.0, 1e6)
    scope.capture(5)
    sampled = scope.read_waveform("INP1", vqscope.REAL64)[0]
    assert sampled.max() == pytest.approx(0.5, abs=1e-3)
    # NONE: the next acquisition leaves the record as the last one made it.
    scope.simulate_signal("INP1", vqscope.SimSignal.NONE, 0.0, 1.0)
    scope.channel("INP1").offset = 0.0
    scope.capture(5)
    numpy.testing.assert_array_equal(scope.read_waveform("INP1", vqscope.REAL64)[0], sampled)


MODES = [  # (value set, read back)
    (True, True), (False, False), ("COMPUTED", True), ("table", False), (vqscope.SimMeasurements.COMPUTED, True),
    (0, False), (1, True),
]


def test_computed_measurements_moves_measurements_between_the_table_and_the_record(scope, no_warnings):
    scope.points = POINTS
    scope.simulate_signal("INP1", "sine", 2.0, 1e6)
    scope.capture(5)
    assert scope.computed_measurements is False  # as after opening: the result table, all 0
    assert scope.measure("PTP", "INP1") == 0.0
    for value, expected in MODES:
        scope.computed_measurements = value
        assert scope.computed_measurements is expected, value
        assert scope.simulation.measurements == (vqscope.SimMeasurements.COMPUTED if expected else
                                                 vqscope.SimMeasurements.TABLE)
        assert scope.measure("PTP", "INP1") == (pytest.approx(2.0, rel=1e-3) if expected else 0.0), value


@pytest.mark.parametrize("value, exception", [(2, ValueError), ("records", vqscope.UnknownNameError),
                                              (1.5, ValueError), (None, TypeError)])
def test_a_mode_outside_its_set_is_refused_and_changes_nothing(scope, value, exception):
    scope.computed_measurements = True
    with pytest.raises(exception):
        scope.computed_measurements = value
    assert scope.computed_measurements is True


@pytest.mark.local_only
def test_a_card_refuses_the_test_signals_and_the_computed_measurements(standin, open_scope):
    with open_scope("PXI0::7::INSTR", id_query=False, reset=False) as card:
        actions = [lambda: card.simulate_signal("INP1", "SINE", 1.0, 1e6), lambda: card.computed_measurements,
                   lambda: setattr(card, "computed_measurements", True)]
        for action in actions:
            with pytest.raises(vqscope.Error) as info:
                action()
            assert info.value.status == vqscope.ERROR_OUT_OF_RANGE
