"""The panel's side of the driver: one open instrument, every call under one lock, every status
kept for the page.

Calls on one handle must not overlap and all simulated handles share one simulated instrument,
so the whole panel talks to the driver through a single `Instrument` whose `lock` is held for
each request (the HTTP server runs requests on several threads)."""
import ctypes
import threading

import vqscope

try:
    import numpy
except ImportError:  # the panel works without numpy, only slower on large records
    numpy = None

from . import decimate
from . import signals

c_int, c_double, c_uint32 = ctypes.c_int, ctypes.c_double, ctypes.c_uint32
DoublePtr = ctypes.POINTER(ctypes.c_double)

CHANNEL_NAMES = ["INP1", "INP2", "INP3", "INP4", "CALC1", "CALC2", "CALC3", "CALC4",
                 "REF1", "REF2", "REF3", "REF4"]
REFERENCES = [8, 9, 10, 11]
REAL64 = 4
# Trigger sources that have a level of their own (the inputs and the external input).
LEVEL_SOURCES = range(10, 15)

# What a read of a channel that holds no waveform returns.
NO_WAVEFORM = {("vqscopeM_read_waveform", -1)}

# Readable texts for statuses that mean something more specific in one function than the
# generic text says.
HINTS = {
    ("vqscopeM_read_waveform", -1): "the channel holds no waveform (load a test signal, store "
                                    "or load a reference, or acquire one first)",
    ("vqscopeM_store_reference_waveform", 1): "the source channel is off, nothing was stored",
}


def status_message(function, status):
    hint = HINTS.get((function, status))
    if hint:
        return hint
    if status > 0:
        return "completed with status %d (a warning: the request may not have been carried out)" % status
    return vqscope.message(status)


class DriverError(Exception):
    """A driver function returned a negative status."""

    def __init__(self, function, status):
        self.function = function
        self.status = status
        self.message = status_message(function, status)
        super().__init__("%s returned %d: %s" % (function, status, self.message))

    def as_dict(self):
        return {"function": self.function, "status": self.status, "message": self.message}


class RequestError(Exception):
    """A request the panel cannot pass to the driver (malformed, or not allowed here)."""

    def __init__(self, message, http_status=400):
        super().__init__(message)
        self.message = message
        self.http_status = http_status

    def as_dict(self):
        return {"function": None, "status": None, "message": self.message}


# Settings: name -> (setter, query, value type). The setters take the channel index first where
# the table is per input.
INPUT_SETTINGS = {
    "enabled": ("vqscopeM_channel_enable", "vqscopeM_channel_query", c_int),
    "range": ("vqscopeM_single_input_range", "vqscopeM_single_input_range_query", c_double),
    "offset": ("vqscopeM_single_input_offset", "vqscopeM_single_input_offset_query", c_double),
    "coupling": ("vqscopeM_single_input_coupling", "vqscopeM_single_input_coupling_query", c_int),
    "impedance": ("vqscopeM_single_input_impedance", "vqscopeM_single_input_impedance_query", c_double),
}
TIMEBASE_SETTINGS = {
    "points": ("vqscopeM_single_horizontal_points", "vqscopeM_single_horizontal_points_query", c_uint32),
    "time": ("vqscopeM_single_horizontal_time", "vqscopeM_single_horizontal_time_query", c_double),
    "offset": ("vqscopeM_single_horizontal_offset_time", "vqscopeM_single_horizontal_offset_time_query",
               c_double),
}
TRIGGER_SETTINGS = {
    "source": ("vqscopeM_single_trigger_source", "vqscopeM_single_trigger_source_query", c_int),
    "slope": ("vqscopeM_single_trigger_slope", "vqscopeM_single_trigger_slope_query", c_int),
    "mode": ("vqscopeM_single_trigger_mode", "vqscopeM_single_trigger_mode_query", c_int),
}
ACQUISITION_SETTINGS = {
    "type": ("vqscopeM_single_acquisition_type", "vqscopeM_single_acquisition_type_query", c_int),
    "count": ("vqscopeM_single_acquisition_count", "vqscopeM_single_acquisition_count_query", c_int),
}


def _number(value, ctype, what):
    """Converts a JSON value to the setting's type; the range is the driver's to judge, but a
    value that is not a finite number never reaches it."""
    if isinstance(value, bool) and ctype is c_int:
        return int(value)
    try:
        number = float(value)
    except (TypeError, ValueError, OverflowError):
        raise RequestError("%s: %r is not a number" % (what, value))
    if number != number or number in (float("inf"), float("-inf")):
        raise RequestError("%s: %r is not a finite number" % (what, value))
    if ctype is c_double:
        return number
    if number != int(number):
        raise RequestError("%s: %r is not a whole number" % (what, value))
    number = int(number)
    if ctype is c_uint32 and not 0 <= number < 2 ** 32:
        raise RequestError("%s: %r is outside 0 to 4294967295" % (what, value))
    if ctype is c_int and not -2 ** 31 <= number < 2 ** 31:
        raise RequestError("%s: %r does not fit a 32-bit integer" % (what, value))
    return number


# The driver's own name tables: (name to code, code to name, number of codes).
NAME_TABLES = {
    "channel": ("vqscopeM_channel_string_to_int", "vqscopeM_channel_int_to_string", 12),
    "trigger source": ("vqscopeM_trigger_source_string_to_int", "vqscopeM_trigger_source_int_to_string", 19),
    "measurement": ("vqscopeM_measurement_string_to_int", "vqscopeM_measurement_int_to_string", 41),
}


def table_names(table):
    """The names of a table, in code order, as the driver gives them."""
    _, to_name, count = NAME_TABLES[table]
    names = []
    for code in range(count):
        text = ctypes.create_string_buffer(vqscope.TEXT_SIZE)
        if getattr(vqscope.lib, to_name)(code, text) < 0:
            raise DriverError(to_name, -1)
        names.append(text.value.decode())
    return names


def code_of(table, value, what):
    """A code given as a number or by its name in any case ("INP1", "ref2", "FREQ"), looked up
    by the driver's own name function."""
    if not isinstance(value, str):
        return _number(value, c_int, what)
    word = value.strip().upper()
    code = c_int()
    if word.isascii() and word.isalnum() and len(word) < 16 and \
            getattr(vqscope.lib, NAME_TABLES[table][0])(word.encode(), ctypes.byref(code)) == 0:
        return code.value
    try:
        return _number(value, c_int, what)  # a code written as text
    except RequestError:
        raise RequestError("%s: %r is not a %s (%s)" % (what, value, table, ", ".join(table_names(table))))


def channel_code(value, what="channel"):
    code = code_of("channel", value, what)
    if not 0 <= code < len(CHANNEL_NAMES):
        raise RequestError("%s: %r is not a channel (%s)" % (what, value, ", ".join(CHANNEL_NAMES)))
    return code


class _Record:
    """The last record read from one channel, kept for cursors and export."""

    def __init__(self):
        self.volts = None   # buffer, at least `points` long, reused between reads
        self.points = 0
        self.t0 = 0.0
        self.dt = 1.0
        self.axis_key = None  # the preamble values the time axis was read for

    def times(self, first=0, last=None):
        last = self.points if last is None else last
        if numpy is not None:
            return self.t0 + numpy.arange(first, last, dtype=numpy.float64) * self.dt
        return [self.t0 + i * self.dt for i in range(first, last)]


class Instrument:
    """The panel's connection: at most one open instrument and what the page has chosen."""

    def __init__(self):
        self.lock = threading.RLock()
        self.handle = None
        self.resource = None
        self.simulated = False
        self.inputs = 0
        self.running = "stop"
        self.virtual_points = 0   # carried between timebase steps, as the stepping expects
        self.step_flags = 0
        self.measurements = []    # [{"id", "measurement", "channel"}]
        self._next_measurement = 1
        self.generators = {}      # channel index -> test signal settings (simulated only)
        self.records = {}         # channel index -> _Record
        self.warnings = []        # positive statuses met in the current request

    # ---- calling the driver ----
    def call(self, function, *args):
        """Calls a driver function; raises DriverError for a negative status and notes a positive
        one as a warning."""
        status = getattr(vqscope.lib, function)(*args)
        if status < 0:
            raise DriverError(function, status)
        if status > 0:
            self.warnings.append({"function": function, "status": status,
                                  "message": status_message(function, status)})
        return status

    def query(self, function, ctype, *leading):
        value = ctype()
        self.call(function, self.handle, *leading, ctypes.byref(value))
        return value.value

    def take_warnings(self):
        warnings, self.warnings = self.warnings, []
        return warnings

    def _require_open(self):
        if self.handle is None:
            raise RequestError("no instrument is connected", 409)

    # ---- connection ----
    def connect(self, resource, reset=False):
        """Opens @p resource (closing any open instrument first). The identity check is always
        asked for; the reset only when the user asks for it, so that connecting to a card that
        a program has set up does not undo its settings. (Opening a simulated instrument always
        resets the simulated state.)"""
        if not isinstance(resource, str) or not resource.strip():
            raise RequestError("resource: give a resource string, e.g. SIM VQ7312 VXI")
        self.disconnect()
        handle = c_int(0)
        status = vqscope.lib.vqscopeM_initialize(resource.strip().encode(), 1, 1 if reset else 0,
                                                 ctypes.byref(handle))
        if status < 0:
            raise DriverError("vqscopeM_initialize", status)
        self.handle = handle.value
        self.resource = resource.strip()
        self.simulated = status == 1  # opening a simulated instrument gives 1
        self.running = "stop"
        self.virtual_points = 0
        self.step_flags = 0
        self.generators = {}
        self.records = {}
        self.measurements = []
        # Without a channel count the panel shows no inputs; the instrument stays open so that
        # the user sees the failure and can still reset or disconnect it.
        self.inputs = 0
        inputs, second, third = c_int(), c_int(), c_int()
        self.call("vqscopeM_num_of_chan", self.handle, ctypes.byref(inputs), ctypes.byref(second),
                  ctypes.byref(third))
        self.inputs = max(0, min(4, inputs.value))

    def disconnect(self):
        if self.handle is None:
            return
        handle, self.handle = self.handle, None
        self.records = {}
        self.generators = {}
        self.running = "stop"
        self.call("vqscopeM_close", handle)

    def reset(self):
        self._require_open()
        self.call("vqscopeM_reset", self.handle)
        self.virtual_points = 0
        self.running = "stop"
        self.regenerate()  # the signal at the inputs outlives a reset of the instrument

    def find_cards(self, limit=16):
        """Resource strings of the cards the I/O library enumerates."""
        found = []
        for n in range(1, limit + 1):
            text = ctypes.create_string_buffer(vqscope.TEXT_SIZE)
            kind = ctypes.c_uint16()
            status = vqscope.lib.vqscopeM_card(text, ctypes.byref(kind), n)
            if status == -1 and found:
                break  # fewer than n cards: the list is complete
            if status < 0:
                raise DriverError("vqscopeM_card", status)
            found.append(text.value.decode(errors="replace"))
        return found

    # ---- settings ----
    def set_input(self, channel, setting, value):
        self._require_open()
        if setting not in INPUT_SETTINGS:
            raise RequestError("unknown input setting %r" % setting)
        channel = code_of("channel", channel, "channel")
        setter, _, ctype = INPUT_SETTINGS[setting]
        self.call(setter, self.handle, channel, _number(value, ctype, setting))

    def step_input_range(self, channel, step):
        self._require_open()
        self.call("vqscopeM_input_range_increment", self.handle, code_of("channel", channel, "channel"),
                  _number(step, c_int, "step"))

    def set_timebase(self, setting, value):
        self._require_open()
        if setting not in TIMEBASE_SETTINGS:
            raise RequestError("unknown timebase setting %r" % setting)
        setter, _, ctype = TIMEBASE_SETTINGS[setting]
        self.call(setter, self.handle, _number(value, ctype, setting))
        if setting != "offset":
            self.virtual_points = 0  # a new series of steps starts from the set record
            self.regenerate()

    def step_timebase(self, direction):
        """Faster (+1) or slower (-1) along the instrument's sample-rate ladder, keeping the
        record length."""
        self._require_open()
        direction = _number(direction, c_int, "direction")
        points = self.query("vqscopeM_single_horizontal_points_query", c_uint32)
        virtual, flags = c_uint32(self.virtual_points), c_int(0)
        self.call("vqscopeM_horizontal_range_increment", self.handle, direction, points,
                  ctypes.byref(virtual), ctypes.byref(flags))
        self.virtual_points = virtual.value
        self.step_flags = flags.value
        self.regenerate()

    def set_trigger(self, setting, value):
        self._require_open()
        if setting == "level":
            source = self.query("vqscopeM_single_trigger_source_query", c_int)
            self.call("vqscopeM_single_trigger_level", self.handle, source, _number(value, c_double, "level"))
            return
        if setting not in TRIGGER_SETTINGS:
            raise RequestError("unknown trigger setting %r" % setting)
        setter, _, ctype = TRIGGER_SETTINGS[setting]
        value = code_of("trigger source", value, setting) if setting == "source" else _number(value, ctype, setting)
        self.call(setter, self.handle, value)

    def set_acquisition(self, setting, value):
        self._require_open()
        if setting not in ACQUISITION_SETTINGS:
            raise RequestError("unknown acquisition setting %r" % setting)
        setter, _, ctype = ACQUISITION_SETTINGS[setting]
        self.call(setter, self.handle, _number(value, ctype, setting))

    def acquire(self, mode):
        """Run (continuous acquisitions), Single (one acquisition) or Stop."""
        self._require_open()
        if mode == "stop":
            self.call("vqscopeM_abort", self.handle)
            self.running = "stop"
            return
        if mode not in ("run", "single"):
            raise RequestError("mode: run, single or stop")
        self.call("vqscopeM_single_acquisition_continuous", self.handle, 1 if mode == "run" else 0)
        self.regenerate()
        self.call("vqscopeM_initiate", self.handle)
        self.running = mode

    def capture_complete(self):
        return self.query("vqscopeM_capture_complete_query", c_int) != 0

    # ---- reference channels ----
    def store_reference(self, destination, source):
        self._require_open()
        self.call("vqscopeM_store_reference_waveform", self.handle, code_of("channel", destination, "destination"),
                  code_of("channel", source, "source"))

    def show_reference(self, channel, state):
        self._require_open()
        self.call("vqscopeM_reference_enable", self.handle, code_of("channel", channel, "channel"),
                  1 if _number(state, c_int, "state") else 0)

    def load_reference(self, channel, volts, x_increment, x_origin):
        """Loads parsed CSV values (signals.parse_csv; no increment: a file of volts alone, taken
        as sampled at the present timebase's interval) into a reference channel and shows it."""
        self._require_open()
        if x_increment is None:
            interval = self.query("vqscopeM_horizontal_interval_query", c_double)
            x_increment = interval if interval > 0 else 1e-6
        self.load_volts(channel, volts, x_increment, x_origin)
        self.call("vqscopeM_reference_enable", self.handle, channel, 1)
        return len(volts)

    def load_volts(self, channel, volts, x_increment, x_origin=0.0, y_increment=1.0, y_origin=0.0):
        """Loads 64-bit volts into a channel (the data type whose load keeps the values
        unchanged)."""
        count = len(volts)
        if numpy is not None:
            buffer = numpy.ascontiguousarray(volts, dtype=numpy.float64)
            pointer = buffer.ctypes.data_as(DoublePtr)
        else:
            buffer = (c_double * count)(*volts)
            pointer = buffer
        self.call("vqscopeM_load_waveform", self.handle, channel, pointer, 1, count, 1, REAL64,
                  float(x_increment), float(x_origin), float(y_increment), float(y_origin))

    # ---- test signals (simulated instruments acquire nothing) ----
    def set_test_signal(self, channel, shape, amplitude, frequency, offset=0.0):
        self._require_open()
        if not self.simulated:
            raise RequestError("test signals are offered only on simulated instruments", 403)
        channel = code_of("channel", channel, "channel")
        if not 0 <= channel < self.inputs:
            raise RequestError("test signals go into the inputs INP1 to INP%d" % self.inputs)
        if shape == "off":
            self.generators.pop(channel, None)
            return
        try:
            settings = signals.settings(shape, amplitude, frequency, offset)
        except ValueError as exc:
            raise RequestError(str(exc))
        self.generators[channel] = settings
        self._generate(channel, settings)
        self.call("vqscopeM_channel_enable", self.handle, channel, 1)

    def regenerate(self):
        """Reloads the test signals after a timebase change, so that they follow it as an
        acquired signal would (and draws new noise for a new acquisition)."""
        if not self.simulated:
            return
        for channel, settings in sorted(self.generators.items()):
            try:
                self._generate(channel, settings)
            except RequestError as exc:
                # The setting that asked for the new record stands; the signal just cannot follow.
                self.warnings.append({"function": None, "status": None,
                                      "message": "test signal on %s: %s" % (CHANNEL_NAMES[channel], exc.message)})

    def _generate(self, channel, settings):
        points = self.query("vqscopeM_single_horizontal_points_query", c_uint32)
        span = self.query("vqscopeM_single_horizontal_time_query", c_double)
        dt = span / points if points else 0.0
        if not points or not dt > 0 or points > signals.MAX_POINTS:
            raise RequestError("the timebase (%s points over %s s) gives no record to fill" % (points, span))
        volts = signals.generate(settings, points, dt)
        # The load stores its increment and origin as the channel's range and offset: pass the
        # input's own, so that loading a signal leaves the vertical settings as they were.
        y_range = self.query("vqscopeM_single_input_range_query", c_double, channel)
        y_offset = self.query("vqscopeM_single_input_offset_query", c_double, channel)
        self.load_volts(channel, volts, dt, 0.0, y_range, y_offset)

    # ---- measurements ----
    def add_measurement(self, measurement, channel):
        self._require_open()
        measurement = code_of("measurement", measurement, "measurement")
        channel = code_of("channel", channel, "channel")
        entry = {"id": self._next_measurement, "measurement": measurement, "channel": channel}
        self._next_measurement += 1
        self.measurements.append(entry)
        return entry

    def remove_measurement(self, ident):
        self.measurements = [m for m in self.measurements if m["id"] != ident]

    def read_measurements(self):
        results = []
        for entry in self.measurements:
            item = dict(entry)
            try:
                item["value"] = self.query("vqscopeM_measure_immediate", c_double,
                                           entry["measurement"], entry["channel"])
            except DriverError as exc:
                item["value"] = None
                item["error"] = exc.as_dict()
            results.append(item)
        return results

    # ---- state readout ----
    def _read(self, errors, function, ctype, *leading):
        try:
            return self.query(function, ctype, *leading)
        except DriverError as exc:
            errors.append(exc.as_dict())
            return None

    def state(self):
        """Everything the page shows, read afresh from the instrument. A failing query leaves
        its field null and adds its status to "errors"."""
        errors = []
        state = {"connected": self.handle is not None, "resource": self.resource,
                 "simulated": self.simulated, "running": self.running, "errors": errors}
        if self.handle is None:
            return state
        text = ctypes.create_string_buffer(vqscope.TEXT_SIZE)
        identity = {"inputs": self.inputs}
        try:
            self.call("vqscopeM_idn", self.handle, text)
            identity["idn"] = text.value.decode(errors="replace")
        except DriverError as exc:
            identity["idn"] = None
            errors.append(exc.as_dict())
        model = self._read(errors, "vqscopeM_model", c_uint32)
        identity["model"] = None if model is None else "0x%08X" % model
        try:
            self.call("vqscopeM_driver_rev", self.handle, text)
            identity["driver_revision"] = text.value.decode(errors="replace")
        except DriverError as exc:
            identity["driver_revision"] = None
            errors.append(exc.as_dict())
        state["identity"] = identity
        inputs = []
        for channel in range(self.inputs):
            entry = {"index": channel, "name": CHANNEL_NAMES[channel]}
            for name, (_, query, ctype) in INPUT_SETTINGS.items():
                entry[name] = self._read(errors, query, ctype, channel)
            entry["generator"] = self.generators.get(channel)
            inputs.append(entry)
        state["inputs"] = inputs
        timebase = {name: self._read(errors, query, ctype)
                    for name, (_, query, ctype) in TIMEBASE_SETTINGS.items()}
        timebase["sample_rate"] = self._read(errors, "vqscopeM_horizontal_sample_rate_query", c_double)
        timebase["virtual_points"] = self.virtual_points
        timebase["flags"] = self.step_flags
        state["timebase"] = timebase
        trigger = {name: self._read(errors, query, ctype)
                   for name, (_, query, ctype) in TRIGGER_SETTINGS.items()}
        source = trigger["source"]
        trigger["level"] = (self._read(errors, "vqscopeM_single_trigger_level_query", c_double, source)
                            if source in LEVEL_SOURCES else None)
        state["trigger"] = trigger
        state["acquisition"] = {name: self._read(errors, query, ctype)
                                for name, (_, query, ctype) in ACQUISITION_SETTINGS.items()}
        state["references"] = [{"index": ch, "name": CHANNEL_NAMES[ch],
                                "enabled": self._read(errors, "vqscopeM_reference_query", c_int, ch)}
                               for ch in REFERENCES]
        state["measurements"] = [dict(m) for m in self.measurements]
        return state

    def tables(self):
        """The name tables the page offers in its selectors, from the driver's own conversions."""
        return {"channels": table_names("channel"), "trigger_sources": table_names("trigger source"),
                "measurements": table_names("measurement")}

    # ---- waveforms ----
    def shown_channels(self, errors):
        """The enabled inputs and reference channels."""
        shown = []
        for channel in range(self.inputs):
            if self._read(errors, "vqscopeM_channel_query", c_int, channel):
                shown.append(channel)
        for channel in REFERENCES:
            if self._read(errors, "vqscopeM_reference_query", c_int, channel):
                shown.append(channel)
        return shown

    def read_record(self, channel):
        """Reads one channel's record into its reusable buffer. The time axis depends only on the
        preamble, so it is asked of the driver only when the preamble changes."""
        kind, points, attribute = c_int(), c_uint32(), c_int()
        x_inc, x_org, y_inc, y_org = c_double(), c_double(), c_double(), c_double()
        self.call("vqscopeM_read_waveform_preamble", self.handle, channel, ctypes.byref(kind),
                  ctypes.byref(points), ctypes.byref(attribute), ctypes.byref(x_inc), ctypes.byref(x_org),
                  ctypes.byref(y_inc), ctypes.byref(y_org))
        record = self.records.get(channel)
        if record is None:
            record = self.records[channel] = _Record()
        count = points.value
        if count > signals.MAX_POINTS:
            raise RequestError("%d points is more than the panel reads (%d)" % (count, signals.MAX_POINTS))
        if record.volts is None or len(record.volts) < count:
            record.volts = (numpy.empty(max(count, 1), dtype=numpy.float64) if numpy is not None
                            else (c_double * max(count, 1))())
            record.axis_key = None
        key = (kind.value, count, x_inc.value, x_org.value)
        times = None
        if key != record.axis_key and count:
            times = numpy.empty(count, dtype=numpy.float64) if numpy is not None else (c_double * count)()
        record.points = 0  # nothing valid until the read succeeds
        volts_ptr = record.volts.ctypes.data_as(DoublePtr) if numpy is not None else record.volts
        times_ptr = None if times is None else (times.ctypes.data_as(DoublePtr) if numpy is not None else times)
        self.call("vqscopeM_read_waveform", self.handle, channel, volts_ptr, times_ptr, REAL64)
        if times is not None:
            record.t0 = float(times[0])
            if count > 1:
                step = float(times[count - 1] - times[0]) / (count - 1)
                record.dt = step if step > 0 else (x_inc.value if x_inc.value > 0 else 1.0)
            else:
                record.dt = x_inc.value if x_inc.value > 0 else 1.0
            record.axis_key = key
        record.points = count
        return record

    def waveforms(self, width, channels=None):
        """Reads the shown channels and reduces each to min/max per pixel column."""
        self._require_open()
        width = _number(width, c_int, "width")
        if not 2 <= width <= 8192:
            raise RequestError("width: 2 to 8192 pixel columns")
        errors = []
        empty = []  # shown channels that hold no waveform yet: nothing is wrong with them
        if channels is None:
            channels = self.shown_channels(errors)
        records = []
        for channel in channels:
            try:
                record = self.read_record(channel)
            except (DriverError, RequestError) as exc:
                self.records.pop(channel, None)
                error = exc.as_dict()
                error["channel"] = CHANNEL_NAMES[channel]
                no_waveform = isinstance(exc, DriverError) and (exc.function, exc.status) in NO_WAVEFORM
                (empty if no_waveform else errors).append(error)
                continue
            if record.points:
                records.append((channel, record))
        # Only what is on the display stays cached, for the cursors and the export.
        shown = {channel for channel, _ in records}
        for channel in list(self.records):
            if channel not in shown:
                del self.records[channel]
        frame = decimate.frame([(CHANNEL_NAMES[ch], r.volts, r.points, r.t0, r.dt) for ch, r in records],
                               width)
        frame["errors"] = errors
        frame["empty"] = empty
        return frame

    def cursor_values(self, channel, times):
        """Volts of a channel's last record at the sample nearest each time (None outside)."""
        record = self.records.get(channel)
        values = []
        for t in times:
            if record is None or not record.points or t is None:
                values.append(None)
                continue
            position = (float(t) - record.t0) / record.dt  # may be huge or infinite: compared first
            inside = -0.5 <= position < record.points - 0.5
            values.append(float(record.volts[min(record.points - 1, int(round(position)))]) if inside else None)
        return values

    def export_channels(self, names=None):
        """Copies of the displayed records (all, or those named), in channel order, so that the
        export can be written while later refreshes reuse the buffers."""
        chosen = []
        for channel in sorted(self.records):
            record = self.records[channel]
            if record.points and (names is None or CHANNEL_NAMES[channel] in names):
                copy = _Record()
                copy.points, copy.t0, copy.dt = record.points, record.t0, record.dt
                copy.volts = record.volts[:record.points]
                copy.volts = copy.volts.copy() if numpy is not None else list(copy.volts)
                chosen.append((CHANNEL_NAMES[channel], copy))
        return chosen
