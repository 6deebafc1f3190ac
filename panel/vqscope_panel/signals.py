"""The CSV form of waveforms: the export, and the files a reference channel is loaded from."""
import array
import codecs
import io
import math
import re

try:
    import numpy
except ImportError:
    numpy = None

# The largest record the panel reads or loads (256 MiB of doubles per channel).
MAX_POINTS = 1 << 25


def _is_number(cell):
    try:
        float(cell)
        return True
    except ValueError:
        return False


# Beside its rows of numbers a file may hold a header, comments and blank lines, this many.
MAX_OTHER_LINES = 1024
READ_SIZE = 1 << 20  # bytes read from a file at a time
_SEPARATOR = re.compile(r"[,;\t]")


class CsvReader:
    """An incremental parser of CSV text: fed bytes as they come, it keeps only the volts (as
    packed doubles, 8 bytes a row) and the first and last time, and refuses a file the moment it
    passes a cap on its rows, its lines or its bytes.

    Accepted: a header line (optional), then rows of numbers separated by commas, semicolons,
    tabs or blanks. With two or more columns the time column is the one whose header says
    "time" (else the first) and the volts are the first other column; a single column is volts
    sampled every @p default_increment seconds (None: the caller decides). Lines starting with
    '#' are skipped, as are rows whose volts cell is empty (as at the end of a shorter channel
    in an export). The first row of numbers fixes the layout."""

    def __init__(self, default_increment=1e-6, max_rows=MAX_POINTS, max_bytes=None):
        self.default_increment = default_increment
        self.max_rows = max_rows
        self.max_lines = max_rows + MAX_OTHER_LINES
        self.max_bytes = max_bytes
        self.volts = array.array("d")
        self.rows = 0          # rows of numbers so far, kept or not
        self.bytes = 0
        self.line = 0          # number of the last line taken
        self._decoder = codecs.getincrementaldecoder("utf-8-sig")()
        self._pending = ""     # the start of a line whose end has not come yet
        self._after_cr = False  # the last text ended in CR: a LF at the start of the next ends no line
        self._header = None
        self._layout = None    # (time column or None, volts column), from the first row
        self._first_time = None
        self._last_time = None
        self._times = 0

    def feed(self, data):
        """Takes the next bytes of the file; ValueError for a bad file or one over a cap."""
        self.bytes += len(data)
        if self.max_bytes is not None and self.bytes > self.max_bytes:
            raise ValueError("larger than %d bytes" % self.max_bytes)
        try:
            text = self._decoder.decode(data)
        except UnicodeDecodeError:
            raise ValueError("not UTF-8 text (after line %d)" % self.line) from None
        self._text(text)

    def _text(self, text):
        if not text:
            return
        if self._after_cr and text[0] == "\n":
            text = text[1:]
        self._after_cr = text.endswith("\r")
        text = self._pending + text
        lines = text.splitlines()
        # A line is whole only when a line break follows it.
        self._pending = lines.pop() if lines and not text.endswith(("\n", "\r", "\x0b", "\x0c", "\x1c", "\x1d",
                                                                       "\x1e", "\x85", "\u2028", "\u2029")) else ""
        self._lines(lines)
        if len(self._pending) > READ_SIZE:
            raise ValueError("line %d: longer than %d characters" % (self.line + 1, READ_SIZE))

    def _lines(self, lines):
        over = len(lines) > self.max_lines - self.line
        if over:  # the lines within the cap first: a row past its own cap is named as such
            lines = lines[:self.max_lines - self.line]
        split, number, volts = _SEPARATOR.split, self.line, self.volts
        for line in lines:
            number += 1
            stripped = line.strip()
            if not stripped or stripped[0] == "#":
                continue
            if _SEPARATOR.search(stripped):
                cells = [c.strip() for c in split(stripped)]
            else:
                cells = stripped.split()
            if self._layout is None:
                if self._header is None and not all(_is_number(c) for c in cells if c):
                    self._header = [c.lower() for c in cells]
                    continue
                self._layout = self._choose_layout(cells)
            self.rows += 1
            if self.rows > self.max_rows:
                self.line = number
                raise ValueError("more than %d rows" % self.max_rows)
            self._row(number, cells, volts)
        self.line = number
        if over:
            raise ValueError("more than %d lines" % self.max_lines)

    def _choose_layout(self, cells):
        if len(cells) < 2:
            return None, 0
        time_col = 0
        for i, name in enumerate(self._header or ()):
            if "time" in name or name in ("t", "s", "t (s)"):
                time_col = i
                break
        return time_col, 1 if time_col == 0 else 0

    def _row(self, number, cells, volts):
        time_col, volt_col = self._layout
        if time_col is None and len(cells) > 1:
            raise ValueError("line %d: %d values where the first row holds one" % (number, len(cells)))
        if volt_col >= len(cells) or not cells[volt_col]:
            return
        try:
            value = float(cells[volt_col])
            when = float(cells[time_col]) if time_col is not None else None
        except (ValueError, IndexError):
            raise ValueError("line %d: %r is not a row of numbers" % (number, ",".join(cells))) from None
        if not math.isfinite(value) or (when is not None and not math.isfinite(when)):
            raise ValueError("line %d: %r holds a value that is not a finite number" % (number, ",".join(cells)))
        volts.append(value)
        if when is not None:
            if self._first_time is None:
                self._first_time = when
            self._last_time = when
            self._times += 1

    def finish(self):
        """(volts, sample interval, first time) once the whole file has been fed: the volts as an
        array of doubles."""
        try:
            self._text(self._decoder.decode(b"", final=True))
        except UnicodeDecodeError:
            raise ValueError("not UTF-8 text (after line %d)" % self.line) from None
        if self._pending:
            pending, self._pending = self._pending, ""
            self._lines([pending])
        if self._layout is None:
            raise ValueError("no rows of numbers")
        if not self.volts:
            raise ValueError("no volts column with values")
        if self._layout[0] is None:
            return self.volts, self.default_increment, 0.0
        if self._times < 2:
            return self.volts, self.default_increment, self._first_time
        increment = (self._last_time - self._first_time) / (self._times - 1)
        if not increment > 0 or math.isinf(increment):
            raise ValueError("the time column must increase")
        return self.volts, increment, self._first_time


def parse_csv(source, default_increment=1e-6, max_rows=MAX_POINTS, max_bytes=None, read_size=READ_SIZE):
    """Volts (an array of doubles), sample interval and first time of a CSV file: @p source is
    its text, its bytes, or a binary file read @p read_size bytes at a time (see CsvReader for
    what is accepted and the caps)."""
    reader = CsvReader(default_increment, max_rows, max_bytes)
    if isinstance(source, str):
        source = source.encode("utf-8")
    if isinstance(source, (bytes, bytearray, memoryview)):
        view = memoryview(source)
        for first in range(0, len(view), read_size):
            reader.feed(bytes(view[first:first + read_size]))
    else:
        while True:
            data = source.read(read_size)
            if not data:
                break
            reader.feed(data)
    return reader.finish()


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
