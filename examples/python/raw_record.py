"""Move a record as raw 16-bit codes into the script's own numpy array and convert it to volts
yourself: the bounded path, for programs that keep fixed buffers and must never let the
instrument decide how much memory is written.

    python3 raw_record.py [RESOURCE]      (default "SIM VQ7312 VXI")

The script reads REF1. On a simulator it first loads a 2.5 MHz sine of 0.5 V amplitude there as
16-bit codes of 1 mV each; on a card REF1 holds whatever was last stored in it. The raw transfer
and the conversion fill the script's arrays in place (scope.waveforms.download_record and
convert_code_to_volt).
"""
import sys

import numpy

import vqscope

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"
CAPACITY = 4096                                   # the buffers are fixed: nothing writes more
codes = numpy.zeros(CAPACITY, dtype=numpy.int16)
volts = numpy.zeros(CAPACITY, dtype=numpy.float64)
REF1, INT16 = vqscope.ChannelId.REF1, vqscope.DataType.INT16

with vqscope.Scope(resource) as scope:
    if scope.simulated:
        # 1 ns per point; 1 mV per code and code 0 at 0 V, so 0.5 V is code 500.
        sine = 0.5 * numpy.sin(2 * numpy.pi * numpy.arange(1000) / 200.0)
        scope.load_waveform(REF1, sine, x_increment=1e-9, y_increment=1e-3, data_type=INT16)

    # Select the transfer format first: the preamble's volts per code are those of the format in
    # force (16-bit integers), and the record moves in that format.
    scope.waveforms.set_format_data(vqscope.NumberFormat.INT, 16)      # 16-bit integers
    pre = scope.preamble(REF1)   # volts = y_origin + y_increment * code, time = x_origin + i * x_increment
    print("preamble  %d points, %g s per point from %g s, %g V per code, code 0 = %g V"
          % (pre.points, pre.x_increment, pre.x_origin, pre.y_increment, pre.y_origin))

    count = min(pre.points, CAPACITY)             # never ask for more than the buffer holds
    if count < pre.points:
        print("record longer than the buffer: reading the first %d points" % count)
    scope.waveforms.download_record(REF1, count, pre.x_origin, pre.x_origin + count * pre.x_increment, INT16,
                                    buffer=codes)
    scope.waveforms.convert_code_to_volt(REF1, codes[:count], INT16, pre.kind, pre.attribute, pre.y_increment,
                                         pre.y_origin, pre.x_increment, pre.x_origin, volts=volts)

hi, lo = int(numpy.argmax(codes[:count])), int(numpy.argmin(codes[:count]))
print("transfer  %d points, %d bytes of 16-bit codes" % (count, codes[:count].nbytes))
print("maximum   code %d = %.3f V at %g s" % (codes[hi], volts[hi], pre.x_origin + hi * pre.x_increment))
print("minimum   code %d = %.3f V at %g s" % (codes[lo], volts[lo], pre.x_origin + lo * pre.x_increment))
