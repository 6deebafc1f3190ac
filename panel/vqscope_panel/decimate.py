"""Reduction of records to what a display of a given width can show: the minimum and maximum
of each channel in each pixel column, over one time span shared by all channels.

A refresh of four channels of a million points each then sends 4 x 2 x width numbers, and the
trace keeps every peak a full-resolution plot would show."""
import math

try:
    import numpy
except ImportError:
    numpy = None


def span(channels):
    """The time span [first, last] covering every channel's record, never empty."""
    first = min(t0 for _, _, _, t0, _ in channels)
    last = max(t0 + (n - 1) * dt for _, _, n, t0, dt in channels)
    if not last > first:
        last = first + max(dt for _, _, _, _, dt in channels)
    return first, last


def frame(channels, width):
    """@p channels: (name, volts, points, t0, dt) with uniformly spaced samples t0 + i dt.
    Returns the shared span and, per channel, the per-column minima and maxima (NaN where a
    column holds no sample of that channel)."""
    if not channels:
        return {"tmin": None, "tmax": None, "width": width, "series": []}
    tmin, tmax = span(channels)
    column = (tmax - tmin) / width
    series = []
    for name, volts, points, t0, dt in channels:
        if numpy is not None:
            lows, highs = _columns_numpy(volts, points, t0, dt, tmin, column, width)
        else:
            lows, highs = _columns_python(volts, points, t0, dt, tmin, column, width)
        series.append({"name": name, "points": points, "t0": t0, "dt": dt, "min": lows, "max": highs})
    return {"tmin": tmin, "tmax": tmax, "width": width, "series": series}


def _edges(points, t0, dt, tmin, column, width):
    """First sample index of each column (width + 1 edges; the last is the record's end)."""
    k = numpy.arange(width + 1, dtype=numpy.float64)
    edges = numpy.ceil((tmin + k * column - t0) / dt)
    numpy.clip(edges, 0, points, out=edges)
    edges = edges.astype(numpy.int64)
    edges[-1] = points  # the last sample lies at the span's end: keep it in the last column
    return edges


def _columns_numpy(volts, points, t0, dt, tmin, column, width):
    values = numpy.asarray(volts[:points], dtype=numpy.float64)
    edges = _edges(points, t0, dt, tmin, column, width)
    starts, ends = edges[:-1], edges[1:]
    filled = ends > starts
    lows = numpy.full(width, numpy.nan)
    highs = numpy.full(width, numpy.nan)
    if filled.any():
        # Filled columns are contiguous runs of samples, so one reduceat per extreme does it.
        index = starts[filled]
        lows[filled] = numpy.minimum.reduceat(values, index)
        highs[filled] = numpy.maximum.reduceat(values, index)
    return lows, highs


def _columns_python(volts, points, t0, dt, tmin, column, width):
    lows = [math.nan] * width
    highs = [math.nan] * width
    for i in range(points):
        k = int((t0 + i * dt - tmin) / column)
        k = 0 if k < 0 else (width - 1 if k >= width else k)
        v = float(volts[i])
        if lows[k] != lows[k] or v < lows[k]:
            lows[k] = v
        if highs[k] != highs[k] or v > highs[k]:
            highs[k] = v
    return lows, highs


def encode_numbers(values, digits=7):
    """A JSON array text of @p values with @p digits significant digits; NaN and infinities
    (no value in that column) become null."""
    fmt = "%%.%dg" % digits
    out = []
    for v in (values.tolist() if numpy is not None and isinstance(values, numpy.ndarray) else values):
        out.append(fmt % v if v == v and v not in (math.inf, -math.inf) else "null")
    return "[" + ",".join(out) + "]"
