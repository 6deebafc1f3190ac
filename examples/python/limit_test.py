"""A pass/fail limit test on a measurement, with its report.

    python3 limit_test.py [RESOURCE]      (default "SIM VQ7312 VXI")

A calc channel (CALC1 here) runs the test: it takes a measurement of a source channel and
compares it with a lower and an upper limit. This script tests the peak-to-peak voltage of INP1
twice: against 1.5 V to 1.7 V, then against tighter limits, 1.5 V to 1.55 V.

The record is 2000 points over 10 us, ten periods of a 1 MHz signal. On the simulated
instrument the script first gives INP1 the 1 MHz sine of 0.8 V amplitude (1.6 V peak to peak)
a card would see, and asks for measurements computed from the record (Scope.simulate_signal
and Scope.computed_measurements; otherwise the simulator reads its result table, all 0 after a
reset), so the first test passes and the second fails.
"""
import sys

import vqscope

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"


def run_test(scope: vqscope.Scope, lower: float, upper: float) -> None:
    scope.set_limit_test("CALC1", "INP1", "PTP", lower, upper, number=1)   # limits in volts
    scope.clear_limit_test("CALC1")                                        # counts from zero
    verdict = "FAIL" if scope.limit_test_failed("CALC1") else "PASS"
    report = scope.limit_test_report("CALC1")
    print("limits %.2f V .. %.2f V: %s" % (lower, upper, verdict))
    # The five statistics are the instrument's, in its order; the first is the last value.
    print("  report: %d tested, %d failed, statistics %s"
          % (report.tested, report.failures, " ".join("%g" % s for s in report.statistics)))


with vqscope.Scope(resource) as scope:
    scope.points = 2000
    scope.time_span = 10e-6
    if scope.simulated:
        scope.simulate_signal("INP1", "SINE", 1.6, 1e6)
        scope.computed_measurements = True
    scope.capture(5)

    run_test(scope, 1.5, 1.7)
    test = scope.limit_test("CALC1")   # the settings as the instrument holds them
    print("  set up: CALC1 tests %s of %s between %g V and %g V, limit number %d"
          % (test.measurement, vqscope.ChannelId(test.source).name, test.lower, test.upper, test.number))
    run_test(scope, 1.5, 1.55)
