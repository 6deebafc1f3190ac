"""Synthetic test signals for simulated instruments, and the CSV form of waveforms (export, and
the files a reference channel is loaded from)."""
import io
import math
import random
import re

try:
    import numpy
except ImportError:
    numpy = None

SHAPES = ("sine", "square", "noise")
# The largest record the panel reads, generates or loads (256 MiB of doubles per channel).
MAX_POINTS = 1 << 25


def _finite(value, what):
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise ValueError("%s: %r is not a number" % (what, value))
    if math.isnan(number) or math.isinf(number):
        raise ValueError("%s: %r is not a finite number" % (what, value))
    return number


def settings(shape, amplitude, frequency, offset=0.0):
    """Checked test-signal settings; ValueError names the first bad one."""
    if shape not in SHAPES:
        raise ValueError("shape: one of %s" % ", ".join(SHAPES))
    amplitude = _finite(amplitude, "amplitude")
    frequency = _finite(frequency, "frequency")
    offset = _finite(0.0 if offset is None else offset, "offset")
    if amplitude < 0:
        raise ValueError("amplitude: volts peak, 0 or more")
    if shape != "noise" and not frequency > 0:
        raise ValueError("frequency: hertz, more than 0")
    return {"shape": shape, "amplitude": amplitude, "frequency": frequency, "offset": offset}


def generate(settings, points, dt):
    """@p points volts sampled every @p dt seconds from time 0. Sine and square have the given
    peak amplitude; noise is uniform between minus and plus the amplitude (so that the peak
    value means the same for all three shapes)."""
    shape, amplitude = settings["shape"], settings["amplitude"]
    w = 2.0 * math.pi * settings["frequency"]
    offset = settings["offset"]
    if numpy is not None:
        t = numpy.arange(points, dtype=numpy.float64) * dt
        if shape == "sine":
            return offset + amplitude * numpy.sin(w * t)
        if shape == "square":
            return offset + numpy.where(numpy.sin(w * t) >= 0.0, amplitude, -amplitude)
        return offset + numpy.random.default_rng().uniform(-amplitude, amplitude, points)
    if shape == "sine":
        return [offset + amplitude * math.sin(w * i * dt) for i in range(points)]
    if shape == "square":
        return [offset + (amplitude if math.sin(w * i * dt) >= 0.0 else -amplitude) for i in range(points)]
    return [offset + random.uniform(-amplitude, amplitude) for _ in range(points)]


def _is_number(cell):
    try:
        float(cell)
        return True
    except ValueError:
        return False


def parse_csv(text, default_increment=1e-6):
    """Volts, sample interval and first time of a CSV text.

    Accepted: a header line (optional), then rows of numbers separated by commas, semicolons,
    tabs or blanks. With two or more columns the time column is the one whose header says
    "time" (else the first) and the volts are the first other column; a single column is volts
    sampled every @p default_increment seconds (None: the caller decides). Lines starting with '#' are skipped, as are rows
    whose volts cell is empty (as at the end of a shorter channel in an export)."""
    header = None
    rows = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        cells = [c.strip() for c in re.split(r"[,;\t]", line)] if re.search(r"[,;\t]", line) else line.split()
        if header is None and not rows and not all(_is_number(c) for c in cells if c):
            header = [c.lower() for c in cells]
            continue
        rows.append((number, cells))
        if len(rows) > MAX_POINTS:
            raise ValueError("more than %d rows" % MAX_POINTS)
    if not rows:
        raise ValueError("no rows of numbers")
    width = max(len(cells) for _, cells in rows)
    if width >= 2:
        time_col = 0
        if header:
            for i, name in enumerate(header):
                if "time" in name or name in ("t", "s", "t (s)"):
                    time_col = i
                    break
        volt_col = next(i for i in range(width) if i != time_col)
    else:
        time_col, volt_col = None, 0
    times, volts = [], []
    for number, cells in rows:
        if volt_col >= len(cells) or not cells[volt_col]:
            continue
        try:
            volts.append(float(cells[volt_col]))
            if time_col is not None:
                times.append(float(cells[time_col]))
        except (ValueError, IndexError):
            raise ValueError("line %d: %r is not a row of numbers" % (number, ",".join(cells)))
        if not math.isfinite(volts[-1]) or (times and not math.isfinite(times[-1])):
            raise ValueError("line %d: %r holds a value that is not a finite number" % (number, ",".join(cells)))
    if not volts:
        raise ValueError("no volts column with values")
    if time_col is None:
        return volts, default_increment, 0.0
    if len(times) < 2:
        return volts, default_increment, times[0]
    increment = (times[-1] - times[0]) / (len(times) - 1)
    if not increment > 0 or math.isinf(increment):
        raise ValueError("the time column must increase")
    return volts, increment, times[0]


def csv_chunks(channels, rows_per_chunk=20000):
    """CSV text of cached records, in chunks. @p channels: (name, record) with record.volts,
    .points, .t0, .dt. Channels that share one time axis get one time column; otherwise each
    channel has its own time column and shorter channels leave their cells empty."""
    if not channels:
        yield "# no waveform is shown\n"
        return
    shared = len({(r.points, r.t0, r.dt) for _, r in channels}) == 1
    if shared:
        yield "time (s)," + ",".join("%s (V)" % name for name, _ in channels) + "\n"
    else:
        yield ",".join("%s time (s),%s (V)" % (name, name) for name, _ in channels) + "\n"
    longest = max(r.points for _, r in channels)
    for first in range(0, longest, rows_per_chunk):
        last = min(longest, first + rows_per_chunk)
        out = io.StringIO()
        if shared:
            record = channels[0][1]
            times = record.times(first, last)
            columns = [times] + [r.volts[first:last] for _, r in channels]
            if numpy is not None:
                numpy.savetxt(out, numpy.column_stack(columns), fmt="%.10g", delimiter=",")
            else:
                for row in zip(*columns):
                    out.write(",".join("%.10g" % v for v in row) + "\n")
        else:
            for i in range(first, last):
                cells = []
                for _, r in channels:
                    if i < r.points:
                        cells.append("%.10g,%.10g" % (r.t0 + i * r.dt, r.volts[i]))
                    else:
                        cells.append(",")
                out.write(",".join(cells) + "\n")
        yield out.getvalue()
