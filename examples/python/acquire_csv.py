"""Acquire one record, read INP1 and INP2 in volts with their time axis, and save them as CSV.

    python3 acquire_csv.py [RESOURCE [FILE]]     (defaults "SIM VQ7312 VXI", "waveforms.csv")

The simulated instrument has nothing on its inputs and acquires nothing, so on a simulator the
script first loads a known signal into each input: a 1 MHz sine of 0.8 V amplitude into INP1
and a 1 MHz square wave of +-0.4 V into INP2. On a card it acquires what the inputs carry.
"""
import sys

import numpy

import vqscope

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"
path = sys.argv[2] if len(sys.argv) > 2 else "waveforms.csv"

with vqscope.Scope(resource) as scope:
    scope.points = 1000
    scope.time_span = 2e-6                    # seconds: two periods of 1 MHz
    interval = scope.time_span / scope.points  # 2 ns between points
    print("timebase  %g s per point" % interval)

    if scope.simulated:
        t = numpy.arange(scope.points) * interval
        scope.load_waveform("INP1", 0.8 * numpy.sin(2 * numpy.pi * 1e6 * t), x_increment=interval)
        scope.load_waveform("INP2", numpy.where((t * 1e6) % 1.0 < 0.5, 0.4, -0.4), x_increment=interval)

    # One acquisition: start it, then wait for the record (a simulator has it at once).
    scope.run()
    scope.capture(5)   # at most 5 s

    # Read as 16-bit codes, the card's own resolution; the driver converts them to volts. The
    # arrays are numpy float64, sized by the record.
    v1, t1 = scope.read_waveform("INP1", vqscope.DataType.INT16)
    v2, _ = scope.read_waveform("INP2", vqscope.DataType.INT16)

for name, volts in (("INP1", v1), ("INP2", v2)):
    print("%s  %d points, min %.3f V, max %.3f V, peak-to-peak %.3f V"
          % (name, len(volts), volts.min(), volts.max(), numpy.ptp(volts)))

# Both inputs share one timebase, so one time column serves both.
rows = min(len(v1), len(v2))
numpy.savetxt(path, numpy.column_stack([t1[:rows], v1[:rows], v2[:rows]]), delimiter=",",
              fmt=("%.9g", "%.6f", "%.6f"), header="time_s,INP1_V,INP2_V", comments="")
print("saved     %d rows to %s (time in s, volts)" % (rows, path))
