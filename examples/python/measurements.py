"""Take one measurement now, then set up a measurement list and read all of its results in one
report.

    python3 measurements.py [RESOURCE]      (default "SIM VQ7312 VXI")

A card measures the signal on its inputs. The simulated instrument measures nothing: every
result it reports comes from its result table (vqscopesim_channel_measurements, one row per
channel, one column per measurement code), which a reset fills with zeros. So on a simulator the
script first writes into that table what a card would measure on a 1 MHz sine of 0.8 V
amplitude on INP1 and a 1 MHz square wave of +-0.4 V on INP2; otherwise every result would read 0.
"""
import ctypes
import sys

import vqscope

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"

# (channel, measurement, what a card would measure, unit)
EXPECTED = [("INP1", "PTP", 1.6, "V"), ("INP1", "FREQ", 1e6, "Hz"), ("INP1", "CRMS", 0.565685, "V"),
            ("INP1", "PER", 1e-6, "s"), ("INP2", "PTP", 0.8, "V"), ("INP2", "HIGH", 0.4, "V"),
            ("INP2", "LOW", -0.4, "V"), ("INP2", "PDUT", 50.0, "%")]


def fill_result_table(scope: vqscope.Scope) -> None:
    """The simulator's table, 12 channels by 40 measurement codes of doubles."""
    table = (ctypes.c_double * 40 * 12).in_dll(vqscope.lib, "vqscopesim_channel_measurements")
    # Every simulated handle shares the one simulated instrument: hold the session while writing.
    with scope.locked():
        for channel, measurement, value, _unit in EXPECTED:
            table[vqscope.ChannelId[channel]][vqscope.Measurement[measurement]] = value


with vqscope.Scope(resource) as scope:
    if scope.simulated:
        fill_result_table(scope)

    # One value, now: the instrument measures and replies, in the measurement's unit.
    print("immediate  INP1 PTP  = %g V (peak-to-peak)" % scope.measure("PTP", "INP1"))

    # A list gathers up to eight measurements that one report returns together, cheaper than
    # eight queries. Switch the list on, or its report is all zeros.
    scope.clear_list(0)
    for entry, (channel, measurement, _value, _unit) in enumerate(EXPECTED):
        scope.set_list_entry(0, entry, channel, measurement)
    scope.enable_list(0)
    for entry, (result, status) in enumerate(scope.list_report_status(0)):
        channel, measurement = scope.list_entry(0, entry)  # read back: what is really set there
        print("list 0.%d   %-4s %-5s= %g %s%s" % (entry, channel, measurement, result, EXPECTED[entry][3],
                                                 "  (not valid)" if status else ""))
