"""A session with one instrument, over any transport: in this process (the default) or through
vqscope-server (``vqscope.remote.connect(...).Scope(...)``). Every function of the headers is a
typed method or property of the Scope or of one of its parts (``scope.timebase``,
``scope.trigger``, ``scope.channel("INP2")``, ...: see :mod:`vqscope._surface`); the members
here are the shorter names earlier versions had, waveforms as arrays, and the session lock.

Floating-point values read back exactly as the instrument reports them: nothing is rounded, so a
value can differ from the one set in its last bits (the simulated sample rate of 1000 points in
2 µs reads 500000000.00000006). Compare such values with a tolerance."""
from __future__ import annotations

import contextlib
import warnings
from typing import Any, Callable, Dict, Iterator, List, NamedTuple, Optional, Tuple, Union, cast

from . import _core, _surface
from ._base import CodeLike, code, integer, new_array, numpy, real, text
from ._core import ERROR_OPEN, DriverWarning, Error, _caller_stacklevel
from ._surface import (ChannelId, ChannelMembers, DataType, Measurement, ScopeMembers, SimMeasurements,
                       TriggerSource)
from ._transport import Transport, buffer_of

# The tables as lists of names, for callers that index them.
TRIGGER_SOURCES: List[str] = [member.name for member in TriggerSource]
CHANNELS: List[str] = [member.name for member in ChannelId]
INT8, INT16, INT32, REAL32, REAL64 = DataType.INT8, DataType.INT16, DataType.INT32, DataType.REAL32, DataType.REAL64

ChannelLike = Union[str, int, ChannelId]
SourceLike = CodeLike
MeasurementLike = CodeLike
DataTypeLike = CodeLike
Doubles = Any  # numpy.ndarray of float64 or array.array('d')

_LISTS = _core.CONSTANTS["MEASURE_LISTS"]
_LIST_ENTRIES = _core.CONSTANTS["MEASURE_LIST_ENTRIES"]
_CURSORS = 2
_ERROR_QUEUE_START = 16  # codes asked for first; grown to the count the instrument reports
_ERROR_QUEUE_MOST = 1 << 16  # a count above this is not believed, rather than allocated for
_FIRST_GUESS = 4096  # points a first read of a channel makes room for
_ERROR_CAPACITY = _core.CONSTANTS["ERROR_CAPACITY"]


def _channel(value: Any, argument: str = "channel") -> int:
    return code(ChannelId, value, argument)


def _index(value: Any, argument: str, count: int) -> int:
    number = integer(value, argument)
    if not 0 <= number < count:
        raise ValueError("%s %d is outside 0-%d" % (argument, number, count - 1))
    return number


def _doubles(count: int) -> Doubles:
    return new_array("double", count) if numpy is None else numpy.empty(count, dtype=numpy.float64)


def _cut(buffer: Doubles, points: int) -> Doubles:
    """A new array of the first points of one this Scope made."""
    if numpy is not None and isinstance(buffer, numpy.ndarray):
        return buffer[:points]
    del buffer[points:]  # array('d') shrinks in place and stays an array('d')
    return buffer


def _trimmed(buffer: Optional[Doubles], points: int) -> Optional[Doubles]:
    if buffer is None or len(buffer) == points:
        return buffer
    if numpy is not None and isinstance(buffer, numpy.ndarray):
        return buffer[:points]
    return memoryview(buffer)[:points]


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


class _Closed(Dict[str, Callable[..., Any]]):
    """The functions of a closed Scope: each refuses with ERROR_OPEN, naming the session."""

    def __init__(self, resource: str):
        super().__init__()
        self._resource = resource

    def __missing__(self, name: str) -> Callable[..., Any]:
        def refuse(*_args: Any) -> Any:
            raise Error(ERROR_OPEN, name, text="the session with %r was closed" % self._resource)
        return refuse


def _alias(part: str, name: str, doc: str = "") -> property:
    """A property of the Scope that is the property ``name`` of its part ``part``."""
    found = getattr(_surface.PART_ACCESSORS[part], name)
    getter, setter = found.fget, found.fset
    slot = "_p_" + part

    def fget(self: Any) -> Any:
        return getter(getattr(self, slot))

    def fset(self: Any, value: Any) -> None:
        setter(getattr(self, slot), value)

    text = (doc + "\n\n" if doc else "") + (found.__doc__ or "")
    fget.__doc__ = text
    fget.__annotations__ = dict(getter.__annotations__)
    return property(fget, fset if setter else None, None, text)


class Channel(ChannelMembers):
    """Vertical settings and measurements of one channel of a :class:`Scope` (index 0-11;
    inputs 0-3). Get one with ``scope.channel("INP2")``."""

    __slots__ = ()

    def __init__(self, scope: "Scope", index: ChannelLike):
        super().__init__(scope)
        self._index = _channel(index)

    @property
    def index(self) -> int:
        """The channel's index (0-11)."""
        return self._index

    @property
    def name(self) -> str:
        """The channel's name, e.g. "INP2"."""
        return ChannelId(self._index).name

    def __repr__(self) -> str:
        return "<vqscope.Channel %s>" % self.name

    @property
    def enabled(self) -> bool:
        """Whether the channel is displayed and acquired.

        Calls ``vqscopeM_channel_query``; set: ``vqscopeM_channel_enable``."""
        return bool(self.enable)

    @enabled.setter
    def enabled(self, state: bool) -> None:
        self.enable = 1 if state else 0

    def step_range(self, step: int) -> float:
        """Moves the range along the model's range ladder by ``step`` rungs (+1 larger, -1
        smaller); returns the new range in volts peak to peak.

        Calls ``vqscopeM_input_range_increment`` and ``vqscopeM_single_input_range_query``."""
        self.range_increment(step)
        return self.range

    def measure(self, measurement: MeasurementLike) -> float:
        """Takes a measurement (a :class:`Measurement` or its name, e.g. "PTP") on this channel
        now; the value is in the measurement's own unit (volts, seconds, hertz, percent...).

        Calls ``vqscopeM_measure_immediate``."""
        return float(cast("Scope", self._scope).measure(measurement, self._index))


class Scope(ScopeMembers):
    """An open instrument. ``Scope("SIM VQ7312 VXI")`` opens the simulated four-input card in
    this process; ``vqscope.remote.connect(address).Scope(resource)`` opens one through a
    server, with the same members.

    Use it as a context manager, or call :meth:`close`; a closed Scope raises
    :class:`vqscope.Error` (status -1) instead of talking to a stale handle. A misspelt
    attribute, read or set, raises AttributeError.

    Calls ``vqscopeM_initialize`` (``vqscopeM_init`` when ``interface_type`` is given)."""

    __slots__ = ("_fn", "_handle", "_open", "_transport", "_texts", "_lengths", "resource", "simulated",
                 "model_code", "__weakref__")

    def __init__(self, resource: str = "SIM VQ7312 VXI", id_query: bool = True, reset: bool = True, *,
                 interface_type: Optional[int] = None, transport: Optional[Transport] = None,
                 _handle: Optional[int] = None):
        self._scope = self
        self._open = False
        self._transport = transport if transport is not None else _core._TRANSPORT
        self._fn = self._transport.functions
        self._lengths: Dict[int, int] = {}
        self._texts = self._status_text
        self.resource: str = text(resource, "resource")
        self.model_code: Optional[int] = None
        self._make_parts()
        if _handle is not None:
            self._handle: int = _handle
            self.simulated: bool = "SIM" in resource
        elif interface_type is not None:
            name = "vqscopeM_init"
            r = self._fn[name](resource, 1 if id_query else 0, 1 if reset else 0, integer(interface_type,
                                                                                         "interface_type"))
            self._check_open(r[0], name, (resource,))
            self.model_code, self._handle = r[1], r[2]
            self.simulated = r[0] == _core.SIMULATED
        else:
            name = "vqscopeM_initialize"
            r = self._fn[name](resource, 1 if id_query else 0, 1 if reset else 0)
            self._check_open(r[0], name, (resource,))
            self._handle = r[1]
            self.simulated = r[0] == _core.SIMULATED
        self._open = True

    def _check_open(self, status: int, name: str, args: Tuple[Any, ...]) -> None:
        if status < 0:
            self._fn = _Closed(self.resource)
            raise Error(status, name, args, texts=self._status_text)

    # ---- statuses ----
    def _status_text(self, status: int) -> str:
        """The driver's text of a status, asked through this Scope's transport."""
        try:
            r = self._transport.functions["vqscopeM_status_text"](status, _core.TEXT_SIZE)
        except Exception:  # the text is a courtesy: a transport that cannot give it gives none
            return "status %d" % status
        return str(r[1]) if r[0] >= 0 else "status %d" % status

    def _status(self, status: Any, function: str, result: Any = ()) -> None:
        """Raises :class:`Error` for a negative status, warns for a positive one."""
        if status < 0:
            raise Error(int(status), function, (), texts=self._status_text)
        if status > 0 and not _surface.FUNCTIONS[function][0]:
            warnings.warn(DriverWarning(int(status), function, (), texts=self._status_text),
                          stacklevel=_caller_stacklevel())

    def call(self, name: str, *args: Any) -> Any:
        """Any function by its C name on this session, without its handle: inputs in the
        header's order; returns its outputs as :func:`vqscope.call` does."""
        params = _surface.FUNCTIONS[name][2]
        leading = (self.handle,) if params and params[0][0] == "handle" else ()
        return _core.call(name, *leading, *args, transport=self._transport)

    # ---- the session ----
    @property
    def handle(self) -> int:
        """The handle of the session; raises :class:`vqscope.Error` once it is closed."""
        if not self._open:
            raise Error(ERROR_OPEN, "vqscope.Scope", text="the session with %r was closed" % self.resource)
        return self._handle

    @property
    def transport(self) -> Transport:
        """The transport the Scope's calls go through."""
        return self._transport

    @property
    def closed(self) -> bool:
        """True once :meth:`close` was called."""
        return not self._open

    def close(self) -> None:
        """Closes the session (a second call does nothing).

        Calls ``vqscopeM_close``."""
        if self._open:
            self._open = False
            functions, self._fn = self._fn, _Closed(self.resource)
            status = functions["vqscopeM_close"](self._handle)
            if status:
                self._status(status, "vqscopeM_close")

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
        back however the block ends, also when the block closed the Scope.

        Calls ``vqscopeM_lock_session`` and ``vqscopeM_unlock_session``."""
        functions = self._fn
        handle = self.handle
        # The unlock is handed the flag the lock wrote (this block's own hold), on either
        # transport: the server keeps the hold per session.
        r = functions["vqscopeM_lock_session"](handle, 0)
        if r[0]:
            self._status(r[0], "vqscopeM_lock_session")
        flag = r[1]
        try:
            yield self
        finally:
            # Given back even when the block closed the session: closing a simulated handle
            # keeps the thread's holds, and a hold left behind would stop every other thread.
            try:
                status = functions["vqscopeM_unlock_session"](handle, flag)[0]
            except Error:
                if self._open:
                    raise
                status = 0  # a server forgets a closed session, and its lock with it
            if status < 0 and self._open:
                self._status(status, "vqscopeM_unlock_session")

    def __repr__(self) -> str:
        return "<vqscope.Scope %r%s>" % (self.resource, " closed" if not self._open else "")

    # ---- identity ----
    @property
    def inputs(self) -> int:
        """Number of inputs of the card.

        Calls ``vqscopeM_num_of_chan``."""
        return int(self.num_of_chan[0])

    @property
    def driver_revision(self) -> str:
        """The driver's revision text, e.g. "Rev3.0 (Build 0)".

        Calls ``vqscopeM_driver_rev``."""
        return self.driver_rev

    def channel(self, index: ChannelLike) -> Channel:
        """The channel ``index``: a name ("INP2", any case), a :class:`ChannelId` or an index
        0-11. UnknownNameError for an unknown name, ValueError for an index outside 0-11 or
        one that is not a whole number."""
        return Channel(self, index)

    def self_test(self) -> Tuple[int, str]:
        """Runs the instrument's self test: (result, 0 when passed, and its report text).

        Calls ``vqscopeM_self_test`` and ``vqscopeM_test_report``."""
        result = self.system.self_test()
        report = self.system.test_report(0)
        return result, report

    def capture(self, timeout: float) -> None:
        """Starts one capture and waits at most ``timeout`` seconds (whole seconds, at least
        1) for it to complete; :class:`vqscope.Error` when it did not.

        Calls ``vqscopeM_capture_waveform``."""
        self.acquisition.capture_waveform(max(1, int(-(-real(timeout, "timeout") // 1))))

    # ---- the simulated instrument's test signals ----
    def simulate_signal(self, channel: ChannelLike, shape: CodeLike, amplitude: float, frequency: float,
                        offset: float = 0.0) -> None:
        """Extension, simulated instruments only: gives input ``channel`` ("INP1".."INP4" or
        0-3) a test signal that the acquisitions after it sample at the current timebase:
        ``shape`` a :class:`SimSignal` (SINE, SQUARE, TRIANGLE, PULSE with 10 % duty, NOISE
        alone; NONE takes the signal away), ``amplitude`` in volts peak to peak (0 to 1000),
        ``frequency`` in hertz (0.001 to 1e11), ``offset`` in volts (-1000 to 1000).
        :class:`vqscope.Error` (-220) outside these ranges or on a card.

        Calls ``vqscopeM_sim_signal``."""
        self.simulation.signal(channel, shape, amplitude, frequency, offset)

    @property
    def computed_measurements(self) -> bool:
        """Extension, simulated instruments only: True when measurements, measurement lists,
        limit tests and mask tests take their values from the channels' records, False when
        they read the simulator's result table (as after opening). Set from a bool or a
        :class:`SimMeasurements` (member, name in any case, or number).

        Calls ``vqscopeM_sim_measurements_query``; set: ``vqscopeM_sim_measurements``."""
        return bool(self.simulation.measurements == SimMeasurements.COMPUTED)

    @computed_measurements.setter
    def computed_measurements(self, state: Union[bool, CodeLike]) -> None:
        mode = (SimMeasurements.COMPUTED if state else SimMeasurements.TABLE) if isinstance(state, bool) else state
        self.simulation.measurements = mode

    # ---- the shorter names of earlier versions ----
    points = _alias("timebase", "points")
    time_span = _alias("timebase", "time", "Time span of the record in seconds, as the instrument reports it.")
    offset_time = _alias("timebase", "offset_time")
    sample_rate = _alias("timebase", "sample_rate", "Samples per second as the instrument reports it, not rounded.")
    trigger_source = _alias("trigger", "source", "Main trigger source: a :class:`TriggerSource` (compares "
                                                 "equal to its name, e.g. \"INP1\").")
    trigger_slope = _alias("trigger", "slope")
    acquisition_type = _alias("acquisition", "type")
    acquisition_count = _alias("acquisition", "count")
    sweep_mode = _alias("acquisition", "single_trigger_mode")
    cursor_source = _alias("cursor", "source")
    cursor_snap = _alias("cursor", "snap")

    def step_timebase(self, step: int) -> Tuple[int, int]:
        """Steps the record length along the model's sample-rate ladder by ``step`` rungs;
        returns (points, flags).

        Calls ``vqscopeM_single_horizontal_points_query`` and
        ``vqscopeM_horizontal_range_increment``."""
        result = self.timebase.range_increment(step, self.points, 0)
        return int(result[0]), int(result[1])

    def _source_code(self, source: Optional[SourceLike]) -> int:
        if source is None:
            # The main source as the code the query gives: handed on as it is.
            r = self._fn["vqscopeM_single_trigger_source_query"](self._handle)
            if r[0]:
                self._status(r[0], "vqscopeM_single_trigger_source_query")
            return int(r[1])
        return code(TriggerSource, source, "source")

    def trigger_level(self, source: Optional[SourceLike] = None) -> float:
        """Trigger level in volts of ``source`` (default: the main trigger source).

        Calls ``vqscopeM_single_trigger_level_query``."""
        return self.trigger.level(self._source_code(source))

    def set_trigger_level(self, level: float, source: Optional[SourceLike] = None) -> None:
        """Sets the trigger level in volts of ``source`` (default: the main trigger source).

        Calls ``vqscopeM_single_trigger_level``."""
        self.trigger.set_level(self._source_code(source), level)

    @property
    def continuous(self) -> bool:
        """Whether acquisition restarts by itself after each record.

        Calls ``vqscopeM_single_acquisition_continuous_query``; set:
        ``vqscopeM_single_acquisition_continuous``."""
        return bool(self.acquisition.continuous)

    @continuous.setter
    def continuous(self, state: bool) -> None:
        self.acquisition.continuous = 1 if state else 0

    def run(self) -> None:
        """Starts acquiring.

        Calls ``vqscopeM_initiate``."""
        self.acquisition.initiate()

    def stop(self) -> None:
        """Stops acquiring.

        Calls ``vqscopeM_abort``."""
        self.acquisition.abort()

    # ---- measurements ----
    def measure(self, measurement: MeasurementLike, channel: ChannelLike) -> float:
        """Takes ``measurement`` (a :class:`Measurement`, its name such as "PTP" in any case, or
        its code) on ``channel`` now. The value is in the measurement's unit (volts, seconds,
        hertz, percent, decibels); NaN with a :class:`DriverWarning` when the instrument refused
        and wrote nothing (the simulator refuses "MASK").

        Calls ``vqscopeM_measure_immediate``."""
        return self.measurements.immediate(measurement, _channel(channel))

    def measure_with_status(self, measurement: MeasurementLike, channel: ChannelLike) -> Tuple[float, int]:
        """As :meth:`measure`, with the instrument's status word of the measurement (0 valid).

        Calls ``vqscopeM_measure_immediate_status``."""
        result = self.measurements.immediate_status(measurement, _channel(channel))
        return result[0], result[1]

    def set_list_entry(self, list_index: int, entry: int, channel: ChannelLike,
                       measurement: MeasurementLike) -> None:
        """Sets entry ``entry`` (0-7) of measurement list ``list_index`` (0-3) to
        ``measurement`` on ``channel``.

        Calls ``vqscopeM_measure_list_measurement``."""
        self.lists.set_measurement(_index(list_index, "list_index", _LISTS), _index(entry, "entry", _LIST_ENTRIES),
                                   _channel(channel), measurement)

    def list_entry(self, list_index: int, entry: int) -> Tuple[str, str]:
        """(channel name, measurement name) of one entry of a measurement list.

        Calls ``vqscopeM_measure_list_measurement_query``."""
        result = self.lists.measurement(_index(list_index, "list_index", _LISTS),
                                        _index(entry, "entry", _LIST_ENTRIES))
        return ChannelId(result[0]).name, Measurement(result[1]).name

    def clear_list_entry(self, list_index: int, entry: int) -> None:
        """Clears one entry of a measurement list.

        Calls ``vqscopeM_measure_list_measurement_clear``."""
        self.lists.measurement_clear(_index(list_index, "list_index", _LISTS), _index(entry, "entry", _LIST_ENTRIES))

    def enable_list(self, list_index: int, state: bool = True) -> None:
        """Switches measurement list ``list_index`` (0-3) on or off.

        Calls ``vqscopeM_measure_list_enable``."""
        self.lists.set_enable(_index(list_index, "list_index", _LISTS), 1 if state else 0)

    def list_enabled(self, list_index: int) -> bool:
        """Whether measurement list ``list_index`` (0-3) is on.

        Calls ``vqscopeM_measure_list_query``."""
        return bool(self.lists.enable(_index(list_index, "list_index", _LISTS)))

    def clear_list(self, list_index: int) -> None:
        """Clears every entry of measurement list ``list_index``; its on/off state stays.

        Calls ``vqscopeM_measure_list_clear``."""
        self.lists.clear(_index(list_index, "list_index", _LISTS))

    def list_report(self, list_index: int) -> List[float]:
        """The eight results of measurement list ``list_index``, entry 0 first, each in its
        measurement's unit (all 0.0 from the simulator for a list that is off).

        Calls ``vqscopeM_measure_list_report``."""
        return list(self.lists.report(_index(list_index, "list_index", _LISTS)))

    def list_report_status(self, list_index: int) -> List[Tuple[float, int]]:
        """(result, status word) of each entry of a measurement list, entry 0 first.

        Calls ``vqscopeM_measure_list_report_status``."""
        result = self.lists.report_status(_index(list_index, "list_index", _LISTS))
        return list(zip(result[0], result[1]))

    # ---- cursors ----
    @property
    def cursors(self) -> Cursors:
        """Both cursors: times in seconds, magnitudes in the source's unit, and their deltas.

        Calls ``vqscopeM_measure_cursors``."""
        return Cursors(*self.measurements.cursors())

    def set_cursors(self, time1: float, magnitude1: float, time2: float, magnitude2: float) -> None:
        """Places both cursors: times in seconds, magnitudes in the source's unit.

        Calls ``vqscopeM_cursors``."""
        self.cursor.cursors(time1, magnitude1, time2, magnitude2)

    def cursor_time(self, cursor: int) -> float:
        """Time of cursor ``cursor`` (0 first, 1 second) in seconds.

        Calls ``vqscopeM_single_cursor_time_query``."""
        return self.cursor.time(_index(cursor, "cursor", _CURSORS))

    def set_cursor_time(self, cursor: int, seconds: float) -> None:
        """Places cursor ``cursor`` (0 first, 1 second) at ``seconds``.

        Calls ``vqscopeM_single_cursor_time``."""
        self.cursor.set_time(_index(cursor, "cursor", _CURSORS), seconds)

    def cursor_magnitude(self, cursor: int) -> float:
        """Magnitude of cursor ``cursor`` (0 first, 1 second) in the source's unit.

        Calls ``vqscopeM_single_cursor_magnitude_query``."""
        return self.cursor.magnitude(_index(cursor, "cursor", _CURSORS))

    def set_cursor_magnitude(self, cursor: int, magnitude: float) -> None:
        """Places cursor ``cursor`` (0 first, 1 second) at ``magnitude`` in the source's unit.

        Calls ``vqscopeM_single_cursor_magnitude``."""
        self.cursor.set_magnitude(_index(cursor, "cursor", _CURSORS), magnitude)

    # ---- limit tests ----
    def set_limit_test(self, calc: ChannelLike, source: ChannelLike, measurement: MeasurementLike,
                       lower: float, upper: float, number: int = 0) -> None:
        """Makes calc channel ``calc`` ("CALC1".."CALC4") a limit test of ``measurement`` on
        ``source`` between ``lower`` and ``upper`` (in the measurement's unit); ``number`` is
        the instrument-wide limit number.

        Calls ``vqscopeM_single_calculate_limit_test``,
        ``vqscopeM_single_calculate_limit_test_measurement``,
        ``vqscopeM_single_calculate_limit_test_lower_limit``,
        ``vqscopeM_single_calculate_limit_test_upper_limit`` and
        ``vqscopeM_single_calculate_limit_number``."""
        calc_code = _channel(calc, "calc")
        source_code, measurement_code = _channel(source, "source"), code(Measurement, measurement, "measurement")
        # The steps of vqscopeM_calculate_limit_test one by one, in one session: the C aggregate
        # returns its last step's status, which would hide a warning of an earlier step.
        tests = self.limit_tests
        with self.locked():
            tests.test(calc_code, source_code)
            tests.set_measurement(calc_code, measurement_code)
            tests.set_lower_limit(calc_code, lower)
            tests.set_upper_limit(calc_code, upper)
            tests.number = number

    def limit_test(self, calc: ChannelLike) -> LimitTest:
        """The settings of the limit test on calc channel ``calc``.

        Calls ``vqscopeM_calculate_limit_test_query``."""
        r = self.limit_tests.query(_channel(calc, "calc"))
        return LimitTest(int(r[0]), Measurement(r[1]).name, r[2], r[3], r[4])

    def limit_test_failed(self, calc: ChannelLike) -> bool:
        """The verdict of the limit test on ``calc``: True failed, False passed.

        Calls ``vqscopeM_calculate_limit_test_fail``."""
        return bool(self.limit_tests.fail(_channel(calc, "calc")))

    def limit_test_report(self, calc: ChannelLike) -> LimitReport:
        """Results tested, failures and five statistics of the limit test on ``calc``.

        Calls ``vqscopeM_calculate_limit_test_report``."""
        r = self.limit_tests.report(_channel(calc, "calc"))
        return LimitReport(int(r[0]), int(r[1]), tuple(r[2:]))

    def clear_limit_test(self, calc: ChannelLike) -> None:
        """Clears the results of the limit test on ``calc``.

        Calls ``vqscopeM_calculate_limit_test_clear``."""
        self.limit_tests.clear(_channel(calc, "calc"))

    @property
    def limit_test_event(self) -> bool:
        """Whether the operation status register reports a limit-test event.

        Calls ``vqscopeM_calculate_limit_test_event``."""
        return bool(self.limit_tests.event())

    # ---- error queue ----
    def errors(self) -> List[int]:
        """Empties the instrument's error queue: its codes, oldest first (an empty list when
        there are none; always empty on a simulated instrument).

        Calls ``vqscopeM_errors_sized``."""
        capacity = _ERROR_QUEUE_START
        name = "vqscopeM_errors_sized"
        for _attempt in range(4):  # a queue that grows between the count and the read
            codes = new_array("int", capacity)
            r = self._fn[name](self.handle, capacity, codes)
            if r[0] == _ERROR_CAPACITY and capacity < r[1] <= _ERROR_QUEUE_MOST:
                capacity = r[1]
                continue
            if r[0] == _ERROR_CAPACITY and r[1] > _ERROR_QUEUE_MOST:
                raise Error(ERROR_OPEN, "vqscope.Scope.errors",
                            text="the instrument reports %d queued errors, more than any queue holds" % r[1])
            if r[0]:
                self._status(r[0], name)
            return [int(c) for c in codes[:r[1]]]
        raise Error(ERROR_OPEN, "vqscope.Scope.errors", text="the error queue kept growing while it was read")

    # ---- waveforms ----
    def preamble(self, channel: ChannelLike) -> Preamble:
        """The preamble of a channel's record: (kind, points, attribute, x_increment in seconds,
        x_origin in seconds, y_increment in volts per code, y_origin in volts).

        Calls ``vqscopeM_read_waveform_preamble``."""
        return Preamble(*self.waveforms.read_waveform_preamble(_channel(channel)))

    def _read(self, channel: int, volts: Optional[Doubles], times: Optional[Doubles], data_type: int) -> Tuple[int, int]:
        """One sized read into the arrays: (status, points of the record)."""
        capacity: Optional[int] = None
        spans: List[Tuple[int, int]] = []
        for argument, buffer in (("volts", volts), ("times", times)):
            if buffer is None:
                continue
            address, length, _keeper = buffer_of(buffer, "double", argument, True)
            capacity = length if capacity is None else min(capacity, length)
            spans.append((address, address + 8 * length))
        if len(spans) == 2 and spans[0][0] < spans[1][1] and spans[1][0] < spans[0][1]:
            raise ValueError("volts and times must not share memory")
        name = "vqscopeM_read_waveform_sized"
        r = self._fn[name](self.handle, channel, volts, times, data_type, capacity or 0)
        if r[0] and r[0] != _ERROR_CAPACITY:
            self._status(r[0], name)
        return r[0], r[1]

    def read_waveform(self, channel: ChannelLike, data_type: DataTypeLike = INT16,
                      out: Optional[Tuple[Optional[Doubles], Optional[Doubles]]] = None) -> Tuple[Doubles, Doubles]:
        """Volts and times (seconds) of a channel's record, transferred as ``data_type``
        (:class:`DataType`; the simulator keeps what was loaded whatever the type).

        Without ``out`` the arrays are new numpy float64 arrays (array('d') without numpy),
        read with one sized read when the record is no longer than the last one read from that
        channel (the first read of a channel makes room for 4096 points; a longer record is
        read again into arrays of its length). With ``out=(volts, times)`` the record is read
        into the caller's arrays (numpy float64 or array('d'), each at least the record long;
        either may be None) and no new array is made: returns them, or views of their first
        points when they are longer (numpy slices, memoryview for array('d')). ValueError when
        they are too short.

        Calls ``vqscopeM_read_waveform_sized``."""
        index, kind = _channel(channel), code(DataType, data_type, "data_type")
        if out is not None:
            volts, times = out
            points = self.fetch_into(index, volts, times, kind)
            return _trimmed(volts, points), _trimmed(times, points)
        room = self._lengths.get(index, _FIRST_GUESS)
        for _attempt in range(4):  # a record that grows between two reads
            volts, times = _doubles(room), _doubles(room)
            status, points = self._read(index, volts, times, kind)
            if status == _ERROR_CAPACITY:
                room = points
                continue
            self._lengths[index] = points
            return _cut(volts, points), _cut(times, points)
        raise Error(ERROR_OPEN, "vqscope.Scope.read_waveform", text="the record kept growing while it was read")

    def fetch_into(self, channel: ChannelLike, volts: Optional[Doubles], times: Optional[Doubles] = None,
                   data_type: DataTypeLike = INT16) -> int:
        """Reads a channel's record into the caller's float64 arrays (numpy or array('d'),
        volts in volts and times in seconds, each at least the record's point count long; either
        may be None) without allocating any; returns the number of points written. ValueError
        when the arrays are shorter than the record, or share memory.

        Calls ``vqscopeM_read_waveform_sized``."""
        status, points = self._read(_channel(channel), volts, times, code(DataType, data_type, "data_type"))
        if status == _ERROR_CAPACITY:
            if volts is None and times is None:
                return points  # asked for the length alone
            raise ValueError("arrays shorter than the record (%d points)" % points)
        return points

    def load_waveform(self, channel: ChannelLike, volts: Any, x_increment: float, x_origin: float = 0.0,
                      y_increment: Optional[float] = None, y_origin: float = 0.0,
                      data_type: DataTypeLike = REAL64, kind: int = 1, attribute: int = 1) -> None:
        """Loads ``volts`` (a one-dimensional sequence of real numbers, in volts) into a channel,
        e.g. a reference channel, with ``x_increment`` seconds between points starting at
        ``x_origin`` seconds. For integer data types ``y_increment`` (volts per code) defaults to
        a hundredth of the peak. ValueError for a multi-dimensional array, TypeError for complex
        or non-numeric values.

        Calls ``vqscopeM_load_waveform``."""
        from ._base import doubles_in
        index, type_code = _channel(channel), code(DataType, data_type, "data_type")
        values = doubles_in(volts, "volts")
        if y_increment is None:
            # Integer codes: leave headroom so the peak maps well inside the code span.
            peak = float(numpy.max(numpy.abs(values))) if numpy is not None and len(values) else \
                max((abs(float(v)) for v in values), default=1.0)
            y_increment = 1.0 if type_code >= REAL32 else (peak or 1.0) / 100.0
        self.waveforms.load_waveform(index, values, kind, attribute, type_code, x_increment, x_origin,
                                     y_increment, y_origin)

    def reference_enabled(self, channel: ChannelLike) -> bool:
        """Whether reference channel ``channel`` is displayed.

        Calls ``vqscopeM_reference_query``."""
        return bool(self.waveforms.reference(_channel(channel)))

    def show_reference(self, channel: ChannelLike, state: bool = True) -> None:
        """Shows (or hides) reference channel ``channel``.

        Calls ``vqscopeM_reference_enable``."""
        self.waveforms.set_reference_enable(_channel(channel), 1 if state else 0)

    def store_reference(self, destination: ChannelLike, source: ChannelLike) -> None:
        """Stores the record of ``source`` in reference channel ``destination``.

        Calls ``vqscopeM_store_reference_waveform``."""
        self.waveforms.store_reference_waveform(_channel(destination, "destination"), _channel(source, "source"))
