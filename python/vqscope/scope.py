"""A session with one instrument: properties for the common settings, waveforms as arrays."""
import array
import ctypes

from ._core import TEXT_SIZE, call, lib

try:  # numpy is optional: arrays fall back to array('d')
    import numpy
except ImportError:  # pragma: no cover - exercised where numpy is missing
    numpy = None

# Trigger source codes of the driver's name table.
TRIGGER_SOURCES = ["TTLT0", "TTLT1", "TTLT2", "TTLT3", "TTLT4", "TTLT5", "TTLT6", "TTLT7", "ECLT0",
                   "ECLT1", "INP1", "INP2", "INP3", "INP4", "EXT", "STAR", "MAN", "PATT", "IMM"]
CHANNELS = ["INP1", "INP2", "INP3", "INP4", "CALC1", "CALC2", "CALC3", "CALC4",
            "REF1", "REF2", "REF3", "REF4"]
# Data type codes: signed 8, 16, 32-bit codes, 32 and 64-bit floats.
INT8, INT16, INT32, REAL32, REAL64 = range(5)


def _channel_index(channel):
    if isinstance(channel, str):
        return CHANNELS.index(channel.upper())
    return int(channel)


def _get(name, handle, ctype, *leading):
    value = ctype()
    call(name, handle, *leading, ctypes.byref(value))
    return value.value


def _doubles(count):
    if numpy is not None:
        return numpy.empty(count, dtype=numpy.float64)
    return array.array("d", bytes(8 * count))


def _pointer(buffer):
    """A double* to the memory of a numpy array or array('d') (writable, contiguous)."""
    if numpy is not None and isinstance(buffer, numpy.ndarray):
        if buffer.dtype != numpy.float64 or not buffer.flags["C_CONTIGUOUS"] or not buffer.flags["WRITEABLE"]:
            raise ValueError("need a writable contiguous float64 array")
        return buffer.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
    if isinstance(buffer, array.array) and buffer.typecode == "d":
        address, _ = buffer.buffer_info()
        return ctypes.cast(address, ctypes.POINTER(ctypes.c_double))
    raise TypeError("need a numpy float64 array or array('d')")


class Channel:
    """Vertical settings of one input channel (0 to 3)."""

    def __init__(self, scope, index):
        self._scope = scope
        self.index = index

    def _h(self):
        return self._scope.handle

    @property
    def enabled(self):
        return bool(_get("vqscopeM_channel_query", self._h(), ctypes.c_int, self.index))

    @enabled.setter
    def enabled(self, state):
        call("vqscopeM_channel_enable", self._h(), self.index, 1 if state else 0)

    @property
    def range(self):
        """Full-scale range in volts peak to peak."""
        return _get("vqscopeM_single_input_range_query", self._h(), ctypes.c_double, self.index)

    @range.setter
    def range(self, volts):
        call("vqscopeM_single_input_range", self._h(), self.index, float(volts))

    @property
    def offset(self):
        return _get("vqscopeM_single_input_offset_query", self._h(), ctypes.c_double, self.index)

    @offset.setter
    def offset(self, volts):
        call("vqscopeM_single_input_offset", self._h(), self.index, float(volts))

    @property
    def coupling(self):
        return _get("vqscopeM_single_input_coupling_query", self._h(), ctypes.c_int, self.index)

    @coupling.setter
    def coupling(self, code):
        call("vqscopeM_single_input_coupling", self._h(), self.index, int(code))

    @property
    def impedance(self):
        return _get("vqscopeM_single_input_impedance_query", self._h(), ctypes.c_double, self.index)

    @impedance.setter
    def impedance(self, ohms):
        call("vqscopeM_single_input_impedance", self._h(), self.index, float(ohms))

    def step_range(self, step):
        """Moves the range along the model's range ladder by @p step (+1 larger, -1 smaller)."""
        call("vqscopeM_input_range_increment", self._h(), self.index, int(step))
        return self.range


class Scope:
    """An open instrument. ``Scope("SIM VQ7312 VXI")`` opens the simulated four-input card."""

    def __init__(self, resource="SIM VQ7312 VXI", id_query=True, reset=True):
        handle = ctypes.c_int(0)
        self.simulated = call("vqscopeM_initialize", resource.encode(), 1 if id_query else 0,
                              1 if reset else 0, ctypes.byref(handle)) == 1
        self.handle = handle.value
        self.resource = resource
        self._open = True

    def close(self):
        if self._open:
            self._open = False
            call("vqscopeM_close", self.handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):  # pragma: no cover - best effort
        try:
            self.close()
        except Exception:
            pass

    # ---- identity ----
    @property
    def idn(self):
        text = ctypes.create_string_buffer(TEXT_SIZE)
        call("vqscopeM_idn", self.handle, text)
        return text.value.decode(errors="replace")

    @property
    def model(self):
        return _get("vqscopeM_model", self.handle, ctypes.c_uint32)

    @property
    def inputs(self):
        n, second, third = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        call("vqscopeM_num_of_chan", self.handle, ctypes.byref(n), ctypes.byref(second), ctypes.byref(third))
        return n.value

    @property
    def driver_revision(self):
        text = ctypes.create_string_buffer(TEXT_SIZE)
        call("vqscopeM_driver_rev", self.handle, text)
        return text.value.decode()

    def reset(self):
        call("vqscopeM_reset", self.handle)

    def channel(self, index):
        return Channel(self, _channel_index(index))

    # ---- timebase ----
    @property
    def points(self):
        return _get("vqscopeM_single_horizontal_points_query", self.handle, ctypes.c_uint32)

    @points.setter
    def points(self, n):
        call("vqscopeM_single_horizontal_points", self.handle, int(n))

    @property
    def time_span(self):
        return _get("vqscopeM_single_horizontal_time_query", self.handle, ctypes.c_double)

    @time_span.setter
    def time_span(self, seconds):
        call("vqscopeM_single_horizontal_time", self.handle, float(seconds))

    @property
    def offset_time(self):
        return _get("vqscopeM_single_horizontal_offset_time_query", self.handle, ctypes.c_double)

    @offset_time.setter
    def offset_time(self, seconds):
        call("vqscopeM_single_horizontal_offset_time", self.handle, float(seconds))

    @property
    def sample_rate(self):
        return _get("vqscopeM_horizontal_sample_rate_query", self.handle, ctypes.c_double)

    def step_timebase(self, step):
        """Steps the record length along the model's sample-rate ladder; returns (points, flags)."""
        points, flags = ctypes.c_uint32(), ctypes.c_int()
        call("vqscopeM_horizontal_range_increment", self.handle, int(step), self.points,
             ctypes.byref(points), ctypes.byref(flags))
        return points.value, flags.value

    # ---- trigger ----
    @property
    def trigger_source(self):
        return TRIGGER_SOURCES[_get("vqscopeM_single_trigger_source_query", self.handle, ctypes.c_int)]

    @trigger_source.setter
    def trigger_source(self, source):
        code = TRIGGER_SOURCES.index(source) if isinstance(source, str) else int(source)
        call("vqscopeM_single_trigger_source", self.handle, code)

    def trigger_level(self, source=None):
        code = self._source_code(source)
        return _get("vqscopeM_single_trigger_level_query", self.handle, ctypes.c_double, code)

    def set_trigger_level(self, level, source=None):
        call("vqscopeM_single_trigger_level", self.handle, self._source_code(source), float(level))

    def _source_code(self, source):
        if source is None:
            return TRIGGER_SOURCES.index(self.trigger_source)
        return TRIGGER_SOURCES.index(source) if isinstance(source, str) else int(source)

    @property
    def trigger_slope(self):
        return _get("vqscopeM_single_trigger_slope_query", self.handle, ctypes.c_int)

    @trigger_slope.setter
    def trigger_slope(self, code):
        call("vqscopeM_single_trigger_slope", self.handle, int(code))

    # ---- acquisition ----
    @property
    def acquisition_type(self):
        return _get("vqscopeM_single_acquisition_type_query", self.handle, ctypes.c_int)

    @acquisition_type.setter
    def acquisition_type(self, code):
        call("vqscopeM_single_acquisition_type", self.handle, int(code))

    @property
    def acquisition_count(self):
        return _get("vqscopeM_single_acquisition_count_query", self.handle, ctypes.c_int)

    @acquisition_count.setter
    def acquisition_count(self, count):
        call("vqscopeM_single_acquisition_count", self.handle, int(count))

    @property
    def sweep_mode(self):
        """Trigger sweep mode code."""
        return _get("vqscopeM_single_trigger_mode_query", self.handle, ctypes.c_int)

    @sweep_mode.setter
    def sweep_mode(self, code):
        call("vqscopeM_single_trigger_mode", self.handle, int(code))

    @property
    def continuous(self):
        return bool(_get("vqscopeM_single_acquisition_continuous_query", self.handle, ctypes.c_int))

    @continuous.setter
    def continuous(self, state):
        call("vqscopeM_single_acquisition_continuous", self.handle, 1 if state else 0)

    def run(self):
        call("vqscopeM_initiate", self.handle)

    def stop(self):
        call("vqscopeM_abort", self.handle)

    # ---- waveforms ----
    def preamble(self, channel):
        """(kind, points, attribute, x_increment, x_origin, y_increment, y_origin) of a channel."""
        kind, points, attribute = ctypes.c_int(), ctypes.c_uint32(), ctypes.c_int()
        values = [ctypes.c_double() for _ in range(4)]
        call("vqscopeM_read_waveform_preamble", self.handle, _channel_index(channel), ctypes.byref(kind),
             ctypes.byref(points), ctypes.byref(attribute), *[ctypes.byref(v) for v in values])
        return (kind.value, points.value, attribute.value) + tuple(v.value for v in values)

    def read_waveform(self, channel, data_type=INT16):
        """Volts and times of a channel's record, as numpy arrays (array('d') without numpy)."""
        points = self.preamble(channel)[1]
        volts, times = _doubles(points), _doubles(points)
        self.fetch_into(channel, volts, times, data_type)
        return volts, times

    def fetch_into(self, channel, volts, times=None, data_type=INT16):
        """Reads a channel's record into preallocated float64 arrays (at least the record's
        point count long; times may be None). Returns the number of points."""
        points = self.preamble(channel)[1]
        if len(volts) < points or (times is not None and len(times) < points):
            raise ValueError("arrays shorter than the record (%d points)" % points)
        call("vqscopeM_read_waveform", self.handle, _channel_index(channel), _pointer(volts),
             _pointer(times) if times is not None else None, int(data_type))
        return points

    def load_waveform(self, channel, volts, x_increment, x_origin=0.0, y_increment=None, y_origin=0.0,
                      data_type=REAL64, kind=1, attribute=1):
        """Loads volts (any sequence of numbers) into a channel, e.g. a reference channel."""
        if numpy is not None and not isinstance(volts, array.array):
            values = numpy.ascontiguousarray(volts, dtype=numpy.float64)  # no copy when it already is
            pointer = values.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
            peak = float(numpy.max(numpy.abs(values))) if len(values) else 1.0
        else:
            values = volts if isinstance(volts, array.array) and volts.typecode == "d" else array.array("d", volts)
            pointer = _pointer(values)
            peak = max(map(abs, values), default=1.0)
        if y_increment is None:
            # Integer codes: leave headroom so the peak maps well inside the code span.
            y_increment = 1.0 if data_type >= REAL32 else (peak or 1.0) / 100.0
        call("vqscopeM_load_waveform", self.handle, _channel_index(channel), pointer, int(kind), len(values),
             int(attribute), int(data_type), float(x_increment), float(x_origin), float(y_increment),
             float(y_origin))

    def reference_enabled(self, channel):
        return bool(_get("vqscopeM_reference_query", self.handle, ctypes.c_int, _channel_index(channel)))

    def show_reference(self, channel, state=True):
        call("vqscopeM_reference_enable", self.handle, _channel_index(channel), 1 if state else 0)

    def store_reference(self, destination, source):
        call("vqscopeM_store_reference_waveform", self.handle, _channel_index(destination), _channel_index(source))
