"""Drive two instruments at once, one thread each.

    python3 two_instruments.py [RESOURCE1 [RESOURCE2]]   (defaults "SIM VQ7312 VXI", "SIM VQ7311 LAN")

The driver is safe to call from several threads: each call holds its instrument's session from
its first to its last I/O operation, so two threads never get each other's replies, and calls
on two different cards never wait for each other. Each thread loads its own test signal into a
reference channel, reads it back 200 times into the same arrays and checks every read.

Simulated handles all share one simulated instrument, so the threads use different reference
channels (REF1 and REF2) and leave the shared timebase alone. Opening resets the simulator, so
both are opened before either thread starts.
"""
import sys
from typing import Any, Dict, List
import threading

import numpy

import vqscope

resources = (sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI",
             sys.argv[2] if len(sys.argv) > 2 else "SIM VQ7311 LAN")
READS = 200


def drive(scope: vqscope.Scope, channel: str, amplitude: float, result: Dict[str, Any]) -> None:
    signal = amplitude * numpy.sin(2 * numpy.pi * numpy.arange(1000) / 100.0)
    scope.load_waveform(channel, signal, x_increment=1e-9)
    volts, times = numpy.empty(1000), numpy.empty(1000)   # filled again by each read
    idn, wrong = scope.idn, 0
    for _ in range(READS):
        scope.read_waveform(channel, vqscope.DataType.REAL64, out=(volts, times))
        # Each read must be this thread's record, and the identity this thread's instrument.
        wrong += not numpy.array_equal(volts, signal) or scope.idn != idn
    result.update(idn=idn, wrong=wrong, peak=float(numpy.abs(volts).max()))


scopes = [vqscope.Scope(resource) for resource in resources]
jobs = [("REF1", 0.5), ("REF2", 0.25)]
results: List[Dict[str, Any]] = [{}, {}]
threads = [threading.Thread(target=drive, args=(scope, channel, amplitude, result))
           for scope, (channel, amplitude), result in zip(scopes, jobs, results)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()   # a thread that raised leaves its result empty, reported below

failed = False
for number, (scope, (channel, _amplitude), result) in enumerate(zip(scopes, jobs, results), 1):
    if not result:
        print("thread %d  %-15s stopped by an error" % (number, scope.resource))
        failed = True
        continue
    print("thread %d  %-15s %s: %d reads of %s, peak %.3f V, %d wrong"
          % (number, scope.resource, result["idn"], READS, channel, result["peak"], result["wrong"]))
    failed |= result["wrong"] != 0
    scope.close()
sys.exit(1 if failed else 0)
