"""Take one measurement now, then set up a measurement list and read all of its results in one
report.

    python3 measurements.py [RESOURCE]      (default "SIM VQ7312 VXI")

A card measures the signals on its inputs. The script takes a record of 2000 points over 10 us
(200 MS/s, ten periods of a 1 MHz signal: the period, frequency and cycle measurements need
whole periods in the record) and measures it. On the simulated instrument it first gives INP1
a 1 MHz sine of 1.6 V peak to peak and INP2 a 1 MHz square wave of +-0.4 V, and asks for
measurements computed from the records (Scope.simulate_signal and
Scope.computed_measurements); otherwise the simulator reads every result from its result
table, all 0 after a reset.
"""
import sys

import vqscope

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"

# (channel, measurement, unit)
LIST = [("INP1", "PTP", "V"), ("INP1", "FREQ", "Hz"), ("INP1", "CRMS", "V"), ("INP1", "PER", "s"),
        ("INP2", "PTP", "V"), ("INP2", "HIGH", "V"), ("INP2", "LOW", "V"), ("INP2", "PDUT", "%")]


with vqscope.Scope(resource) as scope:
    scope.points = 2000
    scope.time_span = 10e-6
    if scope.simulated:
        # What a card would see; the reset's edge trigger on INP1 through 0 V fixes the phase.
        scope.simulate_signal("INP1", "SINE", 1.6, 1e6)
        scope.simulate_signal("INP2", "SQUARE", 0.8, 1e6)
        scope.computed_measurements = True
    scope.capture(5)

    # One value, now: the instrument measures and replies, in the measurement's unit.
    print("immediate  INP1 PTP  = %g V (peak-to-peak)" % scope.measure("PTP", "INP1"))

    # A list gathers up to eight measurements that one report returns together, cheaper than
    # eight queries. Switch the list on, or its report is all zeros.
    scope.clear_list(0)
    for entry, (channel, measurement, _unit) in enumerate(LIST):
        scope.set_list_entry(0, entry, channel, measurement)
    scope.enable_list(0)
    for entry, (result, status) in enumerate(scope.list_report_status(0)):
        channel, measurement = scope.list_entry(0, entry)  # read back: what is really set there
        print("list 0.%d   %-4s %-5s= %g %s%s" % (entry, channel, measurement, result, LIST[entry][2],
                                                 "  (not valid)" if status else ""))
