"""Set up the timebase, every input and an edge trigger, then read each setting back.

    python3 setup_readback.py [RESOURCE]        (default "SIM VQ7312 VXI")

Read settings back rather than trusting what was asked for: an instrument rounds a record time
onto its sample-rate ladder and a range onto its range steps, so the value in force can differ
from the one requested. Values come back exactly as the instrument reports them (a rate may read
200000000.00000003), so print them with a sensible number of digits.
"""
import sys

import vqscope

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"

with vqscope.Scope(resource) as scope:
    print("%s: %d inputs" % (resource, scope.inputs))  # two- and four-input cards exist

    # 2000 points over 10 us asks for 200 MS/s; the instrument keeps a rate of its ladder and
    # lets the point count follow, so read both back.
    scope.points = 2000
    scope.time_span = 10e-6        # seconds
    scope.offset_time = 0.0        # trigger at the record start
    print("timebase  asked 2000 points over 1e-05 s")
    print("timebase  got   %d points over %g s, %g samples/s, offset %g s"
          % (scope.points, scope.time_span, scope.sample_rate, scope.offset_time))

    for number in range(scope.inputs):
        channel = scope.channel(number)   # or by name: scope.channel("INP2")
        channel.range = 2.0               # full scale, volts peak to peak
        channel.offset = 0.1 * number     # its own offset, so the read-back shows which answered
        channel.coupling = vqscope.CONSTANTS["COUPLING_DC"]
        channel.impedance = 50.0          # ohms
        print("%-8s  range %g V peak-to-peak, offset %g V, %s coupled, %g ohm"
              % (channel.name, channel.range, channel.offset,
                 "DC" if channel.coupling == vqscope.CONSTANTS["COUPLING_DC"] else "AC", channel.impedance))

    # An edge trigger: source by name, level in volts of that source, rising slope.
    edge = vqscope.TriggerType.EDGE
    scope.trigger.type = edge
    scope.trigger_source = "INP1"
    scope.set_trigger_level(0.25)
    scope.trigger_slope = vqscope.CONSTANTS["TRIGGER_SLOPE_POSITIVE"]
    kind = scope.trigger.type
    rising = scope.trigger_slope == vqscope.CONSTANTS["TRIGGER_SLOPE_POSITIVE"]
    print("trigger   %s on %s at %g V, %s edge"
          % ("EDGE" if kind == edge else "other type", scope.trigger_source, scope.trigger_level(), "rising" if rising else "falling"))
