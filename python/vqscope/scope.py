"""A session with one instrument: properties for the common settings, measurements, cursors,
limit tests, and waveforms as arrays.

Floating-point values read back exactly as the instrument reports them: nothing is rounded, so a
value can differ from the one set in its last bits (the simulated sample rate of 1000 points in
2 µs reads 500000000.00000006). Compare such values with a tolerance."""
from __future__ import annotations

import array
import contextlib
import ctypes
import enum
from typing import Any, Iterator, List, NamedTuple, Optional, Tuple, Union

from ._core import (CONSTANTS, ERROR_OPEN, TEXT_SIZE, ChannelId, DataType, Error, Measurement,
                    TriggerSource, call, integer, lib, lookup)

try:  # numpy is optional: arrays fall back to array('d')
    import numpy
except ImportError:  # pragma: no cover - exercised where numpy is missing
    numpy = None

# The tables as lists of names, for callers that index them; both come from the library.
TRIGGER_SOURCES: List[str] = [member.name for member in TriggerSource]
CHANNELS: List[str] = [member.name for member in ChannelId]
INT8, INT16, INT32, REAL32, REAL64 = DataType.INT8, DataType.INT16, DataType.INT32, DataType.REAL32, DataType.REAL64

ChannelLike = Union[str, int, enum.IntEnum]
SourceLike = Union[str, int, enum.IntEnum]
MeasurementLike = Union[str, int, enum.IntEnum]
DataTypeLike = Union[str, int, enum.IntEnum]
Doubles = Any  # numpy.ndarray of float64 or array.array('d')

_CURSORS = (CONSTANTS["CURSOR_FIRST"], CONSTANTS["CURSOR_SECOND"])
_LISTS = CONSTANTS["MEASURE_LISTS"]
_LIST_ENTRIES = CONSTANTS["MEASURE_LIST_ENTRIES"]
# Only the sized forms are used: they write at most the arrays' length and report a longer
# record or queue instead, so no instrument can write past an array of the caller's.
_SIZED_READ = "vqscopeM_read_waveform_sized"
_SIZED_ERRORS = "vqscopeM_errors_sized"
_ERROR_QUEUE_START = 16  # codes asked for first; grown to the count the instrument reports
_ERROR_QUEUE_MOST = 1 << 16  # a count above this is not believed, rather than allocated for


def _channel(value: ChannelLike, argument: str = "channel") -> int:
    return int(lookup(ChannelId, value, argument))


def _measurement(value: MeasurementLike) -> int:
    return int(lookup(Measurement, value, "measurement"))


def _data_type(value: DataTypeLike) -> int:
    return int(lookup(DataType, value, "data_type"))


def _index(value: Any, argument: str, count: int) -> int:
    number = integer(value, argument)
    if not 0 <= number < count:
        raise ValueError("%s %d is outside 0-%d" % (argument, number, count - 1))
    return number


def _initial(ctype: Any) -> Any:
    # A double output starts as NaN, so that a refusal that writes nothing cannot read as 0.0.
    return ctype(float("nan")) if ctype in (ctypes.c_double, ctypes.c_float) else ctype()


def _get(name: str, handle: int, ctype: Any, *leading: Any) -> Any:
    value = _initial(ctype)
    call(name, handle, *leading, ctypes.byref(value))
    return value.value


def _doubles(count: int) -> Doubles:
    if numpy is not None:
        return numpy.empty(count, dtype=numpy.float64)
    return array.array("d", bytes(8 * count))


def _buffer(buffer: Doubles, argument: str) -> Tuple[Any, int, int]:
    """(double*, length, address) of a writable one-dimensional numpy float64 array or
    array('d')."""
    if numpy is not None and isinstance(buffer, numpy.ndarray):
        if buffer.dtype != numpy.float64 or buffer.ndim != 1 or not buffer.flags["C_CONTIGUOUS"] \
                or not buffer.flags["WRITEABLE"]:
            raise ValueError("%s must be a writable contiguous one-dimensional float64 array" % argument)
        address = buffer.ctypes.data
        return ctypes.cast(address, ctypes.POINTER(ctypes.c_double)), len(buffer), address
    if isinstance(buffer, array.array) and buffer.typecode == "d":
        address, length = buffer.buffer_info()
        return ctypes.cast(address, ctypes.POINTER(ctypes.c_double)), length, address
    raise TypeError("%s must be a numpy float64 array or array('d'), not %s" % (argument, type(buffer).__name__))


def _pointer(buffer: Doubles) -> Any:
    """A double* to the memory of a numpy array or array('d') (writable, contiguous)."""
    return _buffer(buffer, "array")[0]


def _trimmed(buffer: Optional[Doubles], points: int) -> Optional[Doubles]:
    if buffer is None or len(buffer) == points:
        return buffer
    if numpy is not None and isinstance(buffer, numpy.ndarray):
        return buffer[:points]
    return memoryview(buffer)[:points]


def _real_values(volts: Any) -> Tuple[Any, Any, int, float]:
    """(keeper, double*, count, peak) of a one-dimensional sequence of real numbers."""
    if isinstance(volts, array.array) and volts.typecode == "d":
        values = volts
    elif numpy is not None and not isinstance(volts, array.array):
        values = numpy.asarray(volts)
        if values.ndim != 1:
            raise ValueError("volts must be one-dimensional, not of shape %s" % (values.shape,))
        if values.dtype.kind not in "iuf":
            raise TypeError("volts must be real numbers, not %s" % values.dtype)
        values = numpy.ascontiguousarray(values, dtype=numpy.float64)  # no copy when it already is
        peak = float(numpy.max(numpy.abs(values))) if len(values) else 1.0
        return values, values.ctypes.data_as(ctypes.POINTER(ctypes.c_double)), len(values), peak
    else:
        try:
            values = array.array("d", volts)
        except TypeError as exc:
            raise TypeError("volts must be a one-dimensional sequence of real numbers: %s" % exc) from None
    address, count = values.buffer_info()
    peak = max(map(abs, values), default=1.0)
    return values, ctypes.cast(address, ctypes.POINTER(ctypes.c_double)), count, peak


class Preamble(NamedTuple):
    """The preamble of a channel's record."""
    kind: int            #: record kind
    points: int          #: number of points
    attribute: int       #: attribute carried for the instrument
    x_increment: float   #: seconds between points
    x_origin: float      #: time of the first point, seconds
    y_increment: float   #: volts per code
    y_origin: float      #: volts of code 0


class Cursors(NamedTuple):
    """Both cursors as the instrument reports them."""
    time1: float            #: time of the first cursor, seconds
    magnitude1: float       #: magnitude of the first cursor, in the source's unit
    time2: float            #: time of the second cursor, seconds
    magnitude2: float       #: magnitude of the second cursor, in the source's unit
    time_delta: float       #: second minus first, seconds
    magnitude_delta: float  #: second minus first, in the source's unit


class LimitTest(NamedTuple):
    """The settings of a limit test."""
    source: int        #: source channel index (the test function's first operand)
    measurement: str   #: the quantity tested
    lower: float       #: lower limit, in the tested quantity's unit
    upper: float       #: upper limit, in the tested quantity's unit
    number: int        #: instrument-wide limit number


class LimitReport(NamedTuple):
    """The results of a limit test."""
    tested: int                  #: number of results tested
    failures: int                #: number of failures
    statistics: Tuple[float, ...]  #: five statistics of the tested quantity, in the instrument's order


class _Setting(property):
    """A setting read with the C function ``query`` and written with ``setter``: ``kind``
    (bool, int or float) converts both ways, integers checked; the owner's ``_leading()`` gives
    the arguments before the value (the handle, and a channel's index)."""

    def __init__(self, query: str, setter: str, kind: type, doc: str, ctype: Any = None):
        self._argument = setter
        ctype = ctype or (ctypes.c_double if kind is float else ctypes.c_int)

        def fget(owner: Any) -> Any:
            handle, *leading = owner._leading()
            value = _get(query, handle, ctype, *leading)
            return bool(value) if kind is bool else value

        def fset(owner: Any, value: Any) -> None:
            if kind is bool:
                value = 1 if value else 0
            else:
                value = float(value) if kind is float else integer(value, self._argument)
            call(setter, *owner._leading(), value)

        fget.__annotations__ = {"return": kind}
        fget.__doc__ = doc
        super().__init__(fget, fset, None, doc)

    def __set_name__(self, owner: type, name: str) -> None:
        self._argument = name


class Channel:
    """Vertical settings and measurements of one channel of a :class:`Scope` (index 0-11;
    inputs 0-3). Get one with ``scope.channel("INP2")``."""

    def __init__(self, scope: "Scope", index: ChannelLike):
        self._scope = scope
        self.index: int = _channel(index)

    def _h(self) -> int:
        return self._scope.handle

    def _leading(self) -> Tuple[int, int]:
        return self._scope.handle, self.index

    def __repr__(self) -> str:
        return "<vqscope.Channel %s>" % self.name

    @property
    def name(self) -> str:
        """The channel's name, e.g. "INP2"."""
        return ChannelId(self.index).name

    enabled = _Setting("vqscopeM_channel_query", "vqscopeM_channel_enable", bool,
                       "Whether the channel is displayed and acquired.")
    range = _Setting("vqscopeM_single_input_range_query", "vqscopeM_single_input_range", float,
                     "Full-scale range in volts, peak to peak, as the instrument reports it.")
    offset = _Setting("vqscopeM_single_input_offset_query", "vqscopeM_single_input_offset", float,
                      "Vertical offset in volts, as the instrument reports it.")
    coupling = _Setting("vqscopeM_single_input_coupling_query", "vqscopeM_single_input_coupling", int,
                        "Input coupling code (the VQSCOPE_COUPLING_ constants of the C header).")
    impedance = _Setting("vqscopeM_single_input_impedance_query", "vqscopeM_single_input_impedance", float,
                         "Input impedance in ohms, as the instrument reports it.")

    def step_range(self, step: int) -> float:
        """Moves the range along the model's range ladder by ``step`` rungs (+1 larger, -1
        smaller); returns the new range in volts peak to peak."""
        call("vqscopeM_input_range_increment", self._h(), self.index, integer(step, "step"))
        return self.range

    def measure(self, measurement: MeasurementLike) -> float:
        """Takes a measurement (a :class:`Measurement` or its name, e.g. "PTP") on this channel
        now; the value is in the measurement's own unit (volts, seconds, hertz, percent...)."""
        return self._scope.measure(measurement, self.index)


class Scope:
    """An open instrument. ``Scope("SIM VQ7312 VXI")`` opens the simulated four-input card.

    Use it as a context manager, or call :meth:`close`; a closed Scope raises
    :class:`vqscope.Error` (status -1) instead of talking to a stale handle."""

    def __init__(self, resource: str = "SIM VQ7312 VXI", id_query: bool = True, reset: bool = True):
        if not isinstance(resource, str):
            raise TypeError("resource must be a str, not %s" % type(resource).__name__)
        handle = ctypes.c_int(0)
        self.simulated: bool = call("vqscopeM_initialize", resource.encode(), 1 if id_query else 0,
                                    1 if reset else 0, ctypes.byref(handle)) == 1
        self._handle: int = handle.value
        self.resource: str = resource
        self._open = True

    def _leading(self) -> Tuple[int]:
        return (self.handle,)

    @property
    def handle(self) -> int:
        """The C handle of the session; raises :class:`vqscope.Error` once it is closed."""
        if not self._open:
            raise Error(ERROR_OPEN, "vqscope.Scope", text="the session with %r was closed" % self.resource)
        return self._handle

    @property
    def closed(self) -> bool:
        """True once :meth:`close` was called."""
        return not self._open

    def close(self) -> None:
        """Closes the session (a second call does nothing)."""
        if self._open:
            self._open = False
            call("vqscopeM_close", self._handle)

    def __enter__(self) -> "Scope":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:  # pragma: no cover - best effort
        try:
            self.close()
        except Exception:
            pass

    @contextlib.contextmanager
    def locked(self) -> Iterator["Scope"]:
        """Holds the session lock for the block, so that no other thread's call on this
        instrument (every simulated handle shares one) comes between the block's calls:
        ``with scope.locked(): scope.points = scope.points * 2``. Blocks nest; the lock is given
        back however the block ends, also when the block closed the Scope."""
        flag = ctypes.c_int(0)
        call("vqscopeM_lock_session", self.handle, ctypes.byref(flag))
        try:
            yield self
        finally:
            # Given back even when the block closed the session: closing a simulated handle
            # keeps the thread's holds, and a hold left behind would stop every other thread.
            status = lib.vqscopeM_unlock_session(self._handle, ctypes.byref(flag))
            if status < 0 and self._open:
                raise Error(status, "vqscopeM_unlock_session", (self._handle, flag))

    def __repr__(self) -> str:
        return "<vqscope.Scope %r%s>" % (self.resource, " closed" if not self._open else "")

    # ---- identity ----
    @property
    def idn(self) -> str:
        """The instrument's identification text."""
        text = ctypes.create_string_buffer(TEXT_SIZE)
        call("vqscopeM_idn", self.handle, text)
        return text.value.decode(errors="replace")

    @property
    def model(self) -> int:
        """The model code (0x12000000 for the simulated instrument)."""
        return _get("vqscopeM_model", self.handle, ctypes.c_uint32)

    @property
    def inputs(self) -> int:
        """Number of inputs of the card."""
        n, second, third = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        call("vqscopeM_num_of_chan", self.handle, ctypes.byref(n), ctypes.byref(second), ctypes.byref(third))
        return n.value

    @property
    def driver_revision(self) -> str:
        """The driver's revision text, e.g. "Rev3.0 (Build 0)"."""
        text = ctypes.create_string_buffer(TEXT_SIZE)
        call("vqscopeM_driver_rev", self.handle, text)
        return text.value.decode()

    def reset(self) -> None:
        """Resets the instrument to its default settings."""
        call("vqscopeM_reset", self.handle)

    def channel(self, index: ChannelLike) -> Channel:
        """The channel ``index``: a name ("INP2", any case), a :class:`ChannelId` or an index
        0-11. UnknownNameError for an unknown name, ValueError for an index outside 0-11 or
        one that is not a whole number."""
        return Channel(self, index)

    # ---- timebase ----
    points = _Setting("vqscopeM_single_horizontal_points_query", "vqscopeM_single_horizontal_points", int,
                      "Record length in points (0 to 2**32-1; ValueError outside).", ctypes.c_uint32)
    time_span = _Setting("vqscopeM_single_horizontal_time_query", "vqscopeM_single_horizontal_time", float,
                         "Time span of the record in seconds, as the instrument reports it.")
    offset_time = _Setting("vqscopeM_single_horizontal_offset_time_query", "vqscopeM_single_horizontal_offset_time",
                           float, "Horizontal offset (time of the trigger in the record) in seconds.")

    @property
    def sample_rate(self) -> float:
        """Samples per second as the instrument reports it, not rounded (points / time span on
        the simulator: 500000000.00000006 for 1000 points in 2 µs)."""
        return _get("vqscopeM_horizontal_sample_rate_query", self.handle, ctypes.c_double)

    def step_timebase(self, step: int) -> Tuple[int, int]:
        """Steps the record length along the model's sample-rate ladder by ``step`` rungs;
        returns (points, flags)."""
        points, flags = ctypes.c_uint32(), ctypes.c_int()
        call("vqscopeM_horizontal_range_increment", self.handle, integer(step, "step"), self.points,
             ctypes.byref(points), ctypes.byref(flags))
        return points.value, flags.value

    # ---- trigger ----
    @property
    def trigger_source(self) -> str:
        """Main trigger source as its name ("INP1", "EXT", ...); set it by name (any case),
        :class:`TriggerSource` or code."""
        return TriggerSource(_get("vqscopeM_single_trigger_source_query", self.handle, ctypes.c_int)).name

    @trigger_source.setter
    def trigger_source(self, source: SourceLike) -> None:
        call("vqscopeM_single_trigger_source", self.handle, int(lookup(TriggerSource, source, "trigger_source")))

    def _source_code(self, source: Optional[SourceLike]) -> int:
        if source is None:
            return int(TriggerSource[self.trigger_source])
        return int(lookup(TriggerSource, source, "source"))

    def trigger_level(self, source: Optional[SourceLike] = None) -> float:
        """Trigger level in volts of ``source`` (default: the main trigger source)."""
        return _get("vqscopeM_single_trigger_level_query", self.handle, ctypes.c_double, self._source_code(source))

    def set_trigger_level(self, level: float, source: Optional[SourceLike] = None) -> None:
        """Sets the trigger level in volts of ``source`` (default: the main trigger source)."""
        call("vqscopeM_single_trigger_level", self.handle, self._source_code(source), float(level))

    trigger_slope = _Setting("vqscopeM_single_trigger_slope_query", "vqscopeM_single_trigger_slope", int,
                             "Trigger slope code (the VQSCOPE_SLOPE_ constants of the C header).")

    # ---- acquisition ----
    acquisition_type = _Setting("vqscopeM_single_acquisition_type_query", "vqscopeM_single_acquisition_type", int,
                                "Acquisition type code (normal, average, envelope...: the C header's constants).")
    acquisition_count = _Setting("vqscopeM_single_acquisition_count_query", "vqscopeM_single_acquisition_count", int,
                                 "Number of acquisitions averaged or enveloped (a C int; ValueError outside).")
    sweep_mode = _Setting("vqscopeM_single_trigger_mode_query", "vqscopeM_single_trigger_mode", int,
                          "Trigger sweep mode code (auto, triggered, single: the C header's constants).")
    continuous = _Setting("vqscopeM_single_acquisition_continuous_query", "vqscopeM_single_acquisition_continuous",
                          bool, "Whether acquisition restarts by itself after each record.")

    def run(self) -> None:
        """Starts acquiring."""
        call("vqscopeM_initiate", self.handle)

    def stop(self) -> None:
        """Stops acquiring."""
        call("vqscopeM_abort", self.handle)

    # ---- measurements ----
    def measure(self, measurement: MeasurementLike, channel: ChannelLike) -> float:
        """Takes ``measurement`` (a :class:`Measurement`, its name such as "PTP" in any case, or
        its code) on ``channel`` now. The value is in the measurement's unit (volts, seconds,
        hertz, percent, decibels); NaN with a :class:`DriverWarning` when the instrument refused
        and wrote nothing (the simulator refuses "MASK")."""
        return _get("vqscopeM_measure_immediate", self.handle, ctypes.c_double, _measurement(measurement),
                    _channel(channel))

    def measure_with_status(self, measurement: MeasurementLike, channel: ChannelLike) -> Tuple[float, int]:
        """As :meth:`measure`, with the instrument's status word of the measurement (0 valid)."""
        value, status = ctypes.c_double(float("nan")), ctypes.c_uint16()
        call("vqscopeM_measure_immediate_status", self.handle, _measurement(measurement), _channel(channel),
             ctypes.byref(value), ctypes.byref(status))
        return value.value, status.value

    def set_list_entry(self, list_index: int, entry: int, channel: ChannelLike,
                       measurement: MeasurementLike) -> None:
        """Sets entry ``entry`` (0-7) of measurement list ``list_index`` (0-3) to
        ``measurement`` on ``channel``."""
        call("vqscopeM_measure_list_measurement", self.handle, _index(list_index, "list_index", _LISTS),
             _index(entry, "entry", _LIST_ENTRIES), _channel(channel), _measurement(measurement))

    def list_entry(self, list_index: int, entry: int) -> Tuple[str, str]:
        """(channel name, measurement name) of one entry of a measurement list."""
        channel, measurement = ctypes.c_int(), ctypes.c_int()
        call("vqscopeM_measure_list_measurement_query", self.handle, _index(list_index, "list_index", _LISTS),
             _index(entry, "entry", _LIST_ENTRIES), ctypes.byref(channel), ctypes.byref(measurement))
        return ChannelId(channel.value).name, Measurement(measurement.value).name

    def clear_list_entry(self, list_index: int, entry: int) -> None:
        """Clears one entry of a measurement list."""
        call("vqscopeM_measure_list_measurement_clear", self.handle, _index(list_index, "list_index", _LISTS),
             _index(entry, "entry", _LIST_ENTRIES))

    def enable_list(self, list_index: int, state: bool = True) -> None:
        """Switches measurement list ``list_index`` (0-3) on or off."""
        call("vqscopeM_measure_list_enable", self.handle, _index(list_index, "list_index", _LISTS),
             1 if state else 0)

    def list_enabled(self, list_index: int) -> bool:
        """Whether measurement list ``list_index`` (0-3) is on."""
        return bool(_get("vqscopeM_measure_list_query", self.handle, ctypes.c_int,
                         _index(list_index, "list_index", _LISTS)))

    def clear_list(self, list_index: int) -> None:
        """Clears every entry of measurement list ``list_index``; its on/off state stays."""
        call("vqscopeM_measure_list_clear", self.handle, _index(list_index, "list_index", _LISTS))

    def list_report(self, list_index: int) -> List[float]:
        """The eight results of measurement list ``list_index``, entry 0 first, each in its
        measurement's unit (all 0.0 from the simulator for a list that is off)."""
        report = (ctypes.c_double * _LIST_ENTRIES)(*([float("nan")] * _LIST_ENTRIES))
        call("vqscopeM_measure_list_report", self.handle, _index(list_index, "list_index", _LISTS), report)
        return list(report)

    def list_report_status(self, list_index: int) -> List[Tuple[float, int]]:
        """(result, status word) of each entry of a measurement list, entry 0 first."""
        report = (ctypes.c_double * _LIST_ENTRIES)(*([float("nan")] * _LIST_ENTRIES))
        status = (ctypes.c_uint16 * _LIST_ENTRIES)()
        call("vqscopeM_measure_list_report_status", self.handle, _index(list_index, "list_index", _LISTS),
             report, status)
        return list(zip(report, status))

    # ---- cursors ----
    @property
    def cursors(self) -> Cursors:
        """Both cursors: times in seconds, magnitudes in the source's unit, and their deltas."""
        values = [ctypes.c_double(float("nan")) for _ in range(6)]
        call("vqscopeM_measure_cursors", self.handle, *[ctypes.byref(v) for v in values])
        return Cursors(*(v.value for v in values))

    def set_cursors(self, time1: float, magnitude1: float, time2: float, magnitude2: float) -> None:
        """Places both cursors: times in seconds, magnitudes in the source's unit."""
        call("vqscopeM_cursors", self.handle, float(time1), float(magnitude1), float(time2), float(magnitude2))

    def cursor_time(self, cursor: int) -> float:
        """Time of cursor ``cursor`` (0 first, 1 second) in seconds."""
        return _get("vqscopeM_single_cursor_time_query", self.handle, ctypes.c_double,
                    _index(cursor, "cursor", len(_CURSORS)))

    def set_cursor_time(self, cursor: int, seconds: float) -> None:
        """Places cursor ``cursor`` (0 first, 1 second) at ``seconds``."""
        call("vqscopeM_single_cursor_time", self.handle, _index(cursor, "cursor", len(_CURSORS)), float(seconds))

    def cursor_magnitude(self, cursor: int) -> float:
        """Magnitude of cursor ``cursor`` (0 first, 1 second) in the source's unit."""
        return _get("vqscopeM_single_cursor_magnitude_query", self.handle, ctypes.c_double,
                    _index(cursor, "cursor", len(_CURSORS)))

    def set_cursor_magnitude(self, cursor: int, magnitude: float) -> None:
        """Places cursor ``cursor`` (0 first, 1 second) at ``magnitude`` in the source's unit."""
        call("vqscopeM_single_cursor_magnitude", self.handle, _index(cursor, "cursor", len(_CURSORS)),
             float(magnitude))

    @property
    def cursor_source(self) -> str:
        """Name of the channel the cursors are placed on."""
        return ChannelId(_get("vqscopeM_cursors_source_query", self.handle, ctypes.c_int)).name

    @cursor_source.setter
    def cursor_source(self, channel: ChannelLike) -> None:
        call("vqscopeM_cursors_source", self.handle, _channel(channel, "cursor_source"))

    cursor_snap = _Setting("vqscopeM_cursors_snap_query", "vqscopeM_cursors_snap", bool,
                           "Whether the cursors snap to the waveform.")

    # ---- limit tests ----
    def set_limit_test(self, calc: ChannelLike, source: ChannelLike, measurement: MeasurementLike,
                       lower: float, upper: float, number: int = 0) -> None:
        """Makes calc channel ``calc`` ("CALC1".."CALC4") a limit test of ``measurement`` on
        ``source`` between ``lower`` and ``upper`` (in the measurement's unit); ``number`` is
        the instrument-wide limit number."""
        code = _channel(calc, "calc")
        steps = [("vqscopeM_single_calculate_limit_test", code, _channel(source, "source")),
                 ("vqscopeM_single_calculate_limit_test_measurement", code, _measurement(measurement)),
                 ("vqscopeM_single_calculate_limit_test_lower_limit", code, float(lower)),
                 ("vqscopeM_single_calculate_limit_test_upper_limit", code, float(upper)),
                 ("vqscopeM_single_calculate_limit_number", integer(number, "number"))]
        # The steps of vqscopeM_calculate_limit_test one by one, in one session: the C aggregate
        # returns its last step's status, which would hide a warning of an earlier step.
        with self.locked():
            for name, *args in steps:
                call(name, self.handle, *args)

    def limit_test(self, calc: ChannelLike) -> LimitTest:
        """The settings of the limit test on calc channel ``calc``."""
        source, measurement, number = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        lower, upper = ctypes.c_double(float("nan")), ctypes.c_double(float("nan"))
        call("vqscopeM_calculate_limit_test_query", self.handle, _channel(calc, "calc"), ctypes.byref(source),
             ctypes.byref(measurement), ctypes.byref(lower), ctypes.byref(upper), ctypes.byref(number))
        return LimitTest(source.value, Measurement(measurement.value).name, lower.value, upper.value, number.value)

    def limit_test_failed(self, calc: ChannelLike) -> bool:
        """The verdict of the limit test on ``calc``: True failed, False passed."""
        return bool(_get("vqscopeM_calculate_limit_test_fail", self.handle, ctypes.c_int, _channel(calc, "calc")))

    def limit_test_report(self, calc: ChannelLike) -> LimitReport:
        """Results tested, failures and five statistics of the limit test on ``calc``."""
        tested, failures = ctypes.c_uint(), ctypes.c_uint()
        stats = [ctypes.c_double(float("nan")) for _ in range(5)]
        call("vqscopeM_calculate_limit_test_report", self.handle, _channel(calc, "calc"), ctypes.byref(tested),
             ctypes.byref(failures), *[ctypes.byref(s) for s in stats])
        return LimitReport(tested.value, failures.value, tuple(s.value for s in stats))

    def clear_limit_test(self, calc: ChannelLike) -> None:
        """Clears the results of the limit test on ``calc``."""
        call("vqscopeM_calculate_limit_test_clear", self.handle, _channel(calc, "calc"))

    @property
    def limit_test_event(self) -> bool:
        """Whether the operation status register reports a limit-test event."""
        return bool(_get("vqscopeM_calculate_limit_test_event", self.handle, ctypes.c_int))

    # ---- waveforms ----
    # ---- error queue ----
    def errors(self) -> List[int]:
        """Empties the instrument's error queue: its codes, oldest first (an empty list when
        there are none; always empty on a simulated instrument)."""
        capacity = _ERROR_QUEUE_START
        for _attempt in range(4):  # a queue that grows between the count and the read
            count, codes = ctypes.c_int(0), (ctypes.c_int * capacity)()
            try:
                call(_SIZED_ERRORS, self.handle, capacity, ctypes.byref(count), codes)
            except Error:
                if count.value > _ERROR_QUEUE_MOST:
                    raise Error(ERROR_OPEN, "vqscope.Scope.errors",
                                text="the instrument reports %d queued errors, more than any queue holds"
                                % count.value) from None
                if count.value > capacity:
                    capacity = count.value
                    continue
                raise
            return list(codes[:count.value])
        raise Error(ERROR_OPEN, "vqscope.Scope.errors", text="the error queue kept growing while it was read")

    def preamble(self, channel: ChannelLike) -> Preamble:
        """The preamble of a channel's record: (kind, points, attribute, x_increment in seconds,
        x_origin in seconds, y_increment in volts per code, y_origin in volts)."""
        kind, points, attribute = ctypes.c_int(), ctypes.c_uint32(), ctypes.c_int()
        values = [ctypes.c_double() for _ in range(4)]
        call("vqscopeM_read_waveform_preamble", self.handle, _channel(channel), ctypes.byref(kind),
             ctypes.byref(points), ctypes.byref(attribute), *[ctypes.byref(v) for v in values])
        return Preamble(kind.value, points.value, attribute.value, *(v.value for v in values))

    def _read(self, code: int, volts: Optional[Doubles], times: Optional[Doubles], data_type: int) -> int:
        """Reads channel ``code`` into the arrays; returns the number of points. Raises
        _Longer(points) when the record is longer than the arrays."""
        pointers, capacity, spans = [], None, []
        for name, buffer in (("volts", volts), ("times", times)):
            if buffer is None:
                pointers.append(None)
                continue
            pointer, length, address = _buffer(buffer, name)
            pointers.append(pointer)
            capacity = length if capacity is None else min(capacity, length)
            spans.append((address, address + 8 * length))
        if len(spans) == 2 and spans[0][0] < spans[1][1] and spans[1][0] < spans[0][1]:
            raise ValueError("volts and times must not share memory")
        capacity = capacity or 0
        points = ctypes.c_uint32(0)
        try:
            call(_SIZED_READ, self.handle, code, pointers[0], pointers[1], data_type, capacity, ctypes.byref(points))
        except Error:
            if points.value > capacity:
                if volts is None and times is None:
                    return points.value  # asked for the length alone
                raise _Longer(points.value) from None
            raise
        return points.value

    def read_waveform(self, channel: ChannelLike, data_type: DataTypeLike = INT16,
                      out: Optional[Tuple[Optional[Doubles], Optional[Doubles]]] = None) -> Tuple[Doubles, Doubles]:
        """Volts and times (seconds) of a channel's record, transferred as ``data_type``
        (:class:`DataType`; the simulator keeps what was loaded whatever the type).

        Without ``out`` the arrays are new numpy float64 arrays (array('d') without numpy).
        With ``out=(volts, times)`` the record is read into the caller's arrays (numpy float64
        or array('d'), each at least the record long; either may be None) and no new array is
        made: returns them, or views of their first points when they are longer (numpy slices,
        memoryview for array('d')). ValueError when they are too short."""
        code, kind = _channel(channel), _data_type(data_type)
        if out is not None:
            volts, times = out
            points = self.fetch_into(code, volts, times, kind)
            return _trimmed(volts, points), _trimmed(times, points)
        points = self.preamble(code).points
        for _attempt in range(4):  # a record that grows between the preamble and the read
            volts, times = _doubles(points), _doubles(points)
            try:
                points = self._read(code, volts, times, kind)
            except _Longer as longer:
                points = longer.points
                continue
            return _trimmed(volts, points), _trimmed(times, points)
        raise Error(ERROR_OPEN, "vqscope.Scope.read_waveform", text="the record kept growing while it was read")

    def fetch_into(self, channel: ChannelLike, volts: Optional[Doubles], times: Optional[Doubles] = None,
                   data_type: DataTypeLike = INT16) -> int:
        """Reads a channel's record into the caller's float64 arrays (numpy or array('d'),
        volts in volts and times in seconds, each at least the record's point count long; either
        may be None) without allocating any; returns the number of points written. ValueError
        when the arrays are shorter than the record, or share memory."""
        try:
            return self._read(_channel(channel), volts, times, _data_type(data_type))
        except _Longer as longer:
            raise ValueError("arrays shorter than the record (%d points)" % longer.points) from None

    def load_waveform(self, channel: ChannelLike, volts: Any, x_increment: float, x_origin: float = 0.0,
                      y_increment: Optional[float] = None, y_origin: float = 0.0,
                      data_type: DataTypeLike = REAL64, kind: int = 1, attribute: int = 1) -> None:
        """Loads ``volts`` (a one-dimensional sequence of real numbers, in volts) into a channel,
        e.g. a reference channel, with ``x_increment`` seconds between points starting at
        ``x_origin`` seconds. For integer data types ``y_increment`` (volts per code) defaults to
        a hundredth of the peak. ValueError for a multi-dimensional array, TypeError for complex
        or non-numeric values."""
        code, type_code = _channel(channel), _data_type(data_type)
        values, pointer, count, peak = _real_values(volts)
        if y_increment is None:
            # Integer codes: leave headroom so the peak maps well inside the code span.
            y_increment = 1.0 if type_code >= REAL32 else (peak or 1.0) / 100.0
        call("vqscopeM_load_waveform", self.handle, code, pointer, integer(kind, "kind"), count,
             integer(attribute, "attribute"), type_code, float(x_increment), float(x_origin), float(y_increment),
             float(y_origin))
        del values  # kept alive until the call returned

    def reference_enabled(self, channel: ChannelLike) -> bool:
        """Whether reference channel ``channel`` is displayed."""
        return bool(_get("vqscopeM_reference_query", self.handle, ctypes.c_int, _channel(channel)))

    def show_reference(self, channel: ChannelLike, state: bool = True) -> None:
        """Shows (or hides) reference channel ``channel``."""
        call("vqscopeM_reference_enable", self.handle, _channel(channel), 1 if state else 0)

    def store_reference(self, destination: ChannelLike, source: ChannelLike) -> None:
        """Stores the record of ``source`` in reference channel ``destination``."""
        call("vqscopeM_store_reference_waveform", self.handle, _channel(destination, "destination"),
             _channel(source, "source"))


class _Longer(Exception):
    def __init__(self, points: int):
        super().__init__(points)
        self.points = points
