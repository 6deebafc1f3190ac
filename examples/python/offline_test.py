"""A whole measurement program that runs without a card: set up, capture, measure, and a
pass/fail limit test on what was measured.

    python3 offline_test.py [RESOURCE]      (default "SIM VQ7312 VXI")

On a card, INP1 measures what is connected to it. On the simulated instrument the script first
gives INP1 a test signal, a 1 MHz sine of 2 V peak to peak with 10 mV RMS of noise, and asks for
measurements computed from the record (Scope.simulate_signal, scope.simulation.noise and
Scope.computed_measurements, extensions for simulated instruments); everything after that is
what the script would do on the card. The record is 10,000 points at 500 MS/s (20 us), the
trigger in its middle on INP1's rise through 0 V.

Two limit tests run on CALC1: the peak-to-peak voltage against 1.9 V to 2.2 V, which the sine
passes, and the frequency against 1.05 MHz to 1.10 MHz, which it fails. It prints what
examples/c/offline_test.c prints.
"""
import array
import sys

import vqscope

POINTS = 10000


def limit_test(scope: vqscope.Scope, measurement: str, what: str, lower: float, upper: float, scale: float,
               unit: str) -> None:
    """One limit test of a measurement of INP1 on CALC1 (limits in the measurement's unit,
    printed divided by ``scale``); prints its verdict."""
    scope.limit_tests.set_calculate_limit_test("CALC1", "INP1", measurement, lower, upper, 1)
    verdict = "FAIL" if scope.limit_test_failed("CALC1") else "PASS"
    print("limit %-12s %g %s .. %g %s: %s" % (what, lower / scale, unit, upper / scale, unit, verdict))


def main(resource: str) -> None:
    with vqscope.Scope(resource) as scope:
        # Set up: 10,000 points at the reset's 500 MS/s, the trigger in the middle of the
        # record, INP1 DC coupled with a 4 V range, an edge trigger on INP1 rising through 0 V.
        scope.points = POINTS
        scope.offset_time = 10e-6
        inp1 = scope.channel("INP1")
        inp1.range = 4.0
        inp1.offset = 0.0
        inp1.coupling = "DC"
        scope.trigger_source = "INP1"
        scope.set_trigger_level(0.0, "INP1")
        scope.trigger_slope = "POSITIVE"

        if scope.simulated:
            # What a card would see on INP1; the seed makes every run the same.
            scope.simulate_signal("INP1", "SINE", 2.0, 1e6, 0.0)
            scope.simulation.noise(0.01, 1)
            scope.computed_measurements = True

        # Capture: start an acquisition and wait for it, at most 5 s.
        scope.capture(5)

        # The record in volts, bounded by this array.
        volts, _times = scope.read_waveform("INP1", vqscope.REAL64, out=(array.array("d", bytes(8 * POINTS)), None))
        print("record         %u points, %.3f V .. %.3f V" % (len(volts), min(volts), max(volts)))

        # Measure.
        print("peak-to-peak   %.3f V" % scope.measure("PTP", "INP1"))
        print("frequency      %.4f MHz" % (scope.measure("FREQ", "INP1") / 1e6))
        print("AC RMS         %.3f V" % scope.measure("AC", "INP1"))
        print("rise time      %.0f ns" % (scope.measure("RTIM", "INP1") * 1e9))

        # Limit tests: PASS or FAIL from the instrument's own verdict.
        limit_test(scope, "PTP", "peak-to-peak", 1.9, 2.2, 1.0, "V")
        limit_test(scope, "FREQ", "frequency", 1.05e6, 1.10e6, 1e6, "MHz")


if __name__ == "__main__":
    try:
        main(sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI")
    except vqscope.Error as error:  # a negative status, reported with its text
        print(error, file=sys.stderr)
        sys.exit(1)
