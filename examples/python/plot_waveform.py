"""Plot a waveform to a PNG file with matplotlib; no display needed.

    python3 plot_waveform.py [RESOURCE [FILE]]     (defaults "SIM VQ7312 VXI", "waveform.png")

The picture is 8 by 4 inches at 100 dots per inch: 800 by 400 pixels. On a simulator the script
first loads a 1 MHz sine of 0.8 V amplitude with a little noise into REF1 (the simulator
acquires nothing); on a card REF1 holds whatever was last stored in it.
"""
import sys

import matplotlib  # type: ignore[import]  # Debian's matplotlib ships no type information
matplotlib.use("Agg")   # draws into files only: works without a display, also over ssh and in CI
import matplotlib.pyplot as plt  # type: ignore[import]  # noqa: E402  (after the backend is chosen)
import numpy  # noqa: E402

import vqscope  # noqa: E402

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"
path = sys.argv[2] if len(sys.argv) > 2 else "waveform.png"

with vqscope.Scope(resource) as scope:
    if scope.simulated:
        t = numpy.arange(1000) * 2e-9
        noise = numpy.random.default_rng(1).normal(0.0, 0.01, t.size)
        scope.load_waveform("REF1", 0.8 * numpy.sin(2 * numpy.pi * 1e6 * t) + noise, x_increment=2e-9)
    volts, times = scope.read_waveform("REF1", vqscope.DataType.REAL64)
    title = "%s, REF1" % scope.idn

figure, axes = plt.subplots(figsize=(8, 4), dpi=100)
axes.plot(times * 1e6, volts, linewidth=1)   # microseconds read better than 1e-6 on the axis
axes.set_xlabel("time (us)")
axes.set_ylabel("volts")
axes.set_title(title)
axes.grid(True)
figure.savefig(path)   # the figure's own size and dpi: no bbox trimming, so the size is known
print("plotted   %d points, %.3f V to %.3f V, to %s (%d x %d pixels)"
      % (len(volts), volts.min(), volts.max(), path, *figure.canvas.get_width_height()))
