"""The panel's side of the driver: one open instrument through the vqscope binding, every call
under one lock, every status kept for the page.

Calls on one handle must not overlap and all simulated handles share one simulated instrument,
so the whole panel talks to the driver through a single `Instrument` whose `lock` is held for
each request's driver work (the HTTP server runs requests on several threads)."""
import array
import ctypes
import threading
import warnings

import vqscope

try:
    import numpy
except ImportError:  # the panel works without numpy, only slower on large records
    numpy = None

from . import decimate
from . import signals

CHANNEL_NAMES = [member.name for member in vqscope.ChannelId]
REFERENCES = [int(vqscope.ChannelId[name]) for name in ("REF1", "REF2", "REF3", "REF4")]
# Trigger sources that have a level of their own (the inputs and the external input).
LEVEL_SOURCES = range(10, 15)

# What a read of a channel that holds no waveform returns.
NO_WAVEFORM = {("vqscopeM_read_waveform_sized", -1)}

# Readable texts for statuses that mean something more specific to the page than the driver's
# text says.
HINTS = {
    ("vqscopeM_read_waveform_sized", -1): "the channel holds no waveform (load a test signal, store "
                                          "or load a reference, or acquire one first)",
    ("vqscopeM_store_reference_waveform", 1): "the source channel is off, nothing was stored",
}


class DriverError(Exception):
    """A driver function returned a negative status."""

    def __init__(self, function, status, message=None):
        self.function = function
        self.status = status
        self.message = HINTS.get((function, status)) or message or vqscope.message(status, function)
        super().__init__("%s returned %d: %s" % (function, status, self.message))

    @classmethod
    def of(cls, error):
        """The panel's form of the binding's vqscope.Error."""
        return cls(error.function, error.status, error.text)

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


class DriverLock:
    """The instrument's lock (reentrant). While it is held, the binding's warnings (a function's
    positive status) are noted for the request's reply instead of printed; other warnings pass
    on. Only the holder issues driver warnings, so catching them here is safe across threads."""

    def __init__(self, note):
        self._lock = threading.RLock()
        self._depth = 0
        self._note = note
        self._catcher = None
        self._passed_on = None

    def acquire(self):
        self._lock.acquire()
        self._depth += 1
        if self._depth == 1:
            self._catcher = warnings.catch_warnings()
            self._catcher.__enter__()
            warnings.simplefilter("always", vqscope.DriverWarning)
            self._passed_on = warnings.showwarning
            warnings.showwarning = self._show

    def release(self):
        if self._depth == 1:
            self._catcher.__exit__(None, None, None)
            self._catcher = None
        self._depth -= 1
        self._lock.release()

    def __enter__(self):
        self.acquire()
        return self

    def __exit__(self, *exc):
        self.release()

    def _show(self, message, category, filename, lineno, file=None, line=None):
        if issubclass(category, vqscope.DriverWarning):
            self._note(message)
        else:
            self._passed_on(message, category, filename, lineno, file, line)


def driver_work(function):
    """A method whose binding errors reach the page as DriverError."""
    def work(self, *args):
        try:
            return function(self, *args)
        except vqscope.Error as error:
            raise DriverError.of(error) from None
        except (TypeError, ValueError) as exc:  # the binding refused an argument before the call
            raise RequestError(str(exc)) from None
    work.__name__, work.__doc__ = function.__name__, function.__doc__
    return work


# Settings: name -> (the binding's attribute, kind of value). Input settings are attributes of
# a vqscope.Channel, the others of the vqscope.Scope.
INPUT_SETTINGS = {
    "enabled": ("enabled", "flag"),
    "range": ("range", "real"),
    "offset": ("offset", "real"),
    "coupling": ("coupling", "int"),
    "impedance": ("impedance", "real"),
}
TIMEBASE_SETTINGS = {
    "points": ("points", "count"),
    "time": ("time_span", "real"),
    "offset": ("offset_time", "real"),
}
TRIGGER_SETTINGS = {
    "slope": ("trigger_slope", "int"),
    "mode": ("sweep_mode", "int"),
}
ACQUISITION_SETTINGS = {
    "type": ("acquisition_type", "int"),
    "count": ("acquisition_count", "int"),
}


def _number(value, kind, what):
    """Converts a JSON value to the setting's kind ("real", "int", "count", "flag"); the range
    is the driver's to judge, but a value that is not a finite number never reaches it."""
    if isinstance(value, bool) and kind in ("int", "flag"):
        return int(value)
    try:
        number = float(value)
    except (TypeError, ValueError, OverflowError):
        raise RequestError("%s: %r is not a number" % (what, value))
    if number != number or number in (float("inf"), float("-inf")):
        raise RequestError("%s: %r is not a finite number" % (what, value))
    if kind == "real":
        return number
    if number != int(number):
        raise RequestError("%s: %r is not a whole number" % (what, value))
    number = int(number)
    if kind == "count" and not 0 <= number < 2 ** 32:
        raise RequestError("%s: %r is outside 0 to 4294967295" % (what, value))
    if kind != "count" and not -2 ** 31 <= number < 2 ** 31:
        raise RequestError("%s: %r does not fit a 32-bit integer" % (what, value))
    return number


def _shown(value, kind):
    """A setting as the page gets it: flags as 0 or 1."""
    return int(value) if kind == "flag" else value


# The binding's name tables, which it takes from the driver's own name functions.
NAME_TABLES = {
    "channel": vqscope.ChannelId,
    "trigger source": vqscope.TriggerSource,
    "measurement": vqscope.Measurement,
}


def table_names(table):
    """The names of a table, in code order."""
    return list(NAME_TABLES[table].__members__)


def code_of(table, value, what):
    """A code given as a number or by its name in any case ("INP1", "ref2", "FREQ")."""
    if not isinstance(value, str):
        return _number(value, "int", what)
    try:
        return int(vqscope.lookup(NAME_TABLES[table], value, what))
    except ValueError:
        pass
    try:
        return _number(value, "int", what)  # a code written as text
    except RequestError:
        raise RequestError("%s: %r is not a %s (%s)" % (what, value, table, ", ".join(table_names(table))))


def channel_code(value, what="channel"):
    code = code_of("channel", value, what)
    if not 0 <= code < len(CHANNEL_NAMES):
        raise RequestError("%s: %r is not a channel (%s)" % (what, value, ", ".join(CHANNEL_NAMES)))
    return code


class _Record:
    """The last record read from one channel, kept for cursors and export. Its arrays are kept
    from one refresh to the next and only grow: a refresh reads into them and allocates
    nothing."""

    def __init__(self):
        self.volts = None   # buffer, at least `points` long, reused between reads
        self.points = 0
        self.t0 = 0.0
        self.dt = 1.0

    def times(self, first=0, last=None):
        last = self.points if last is None else last
        if numpy is not None:
            return self.t0 + numpy.arange(first, last, dtype=numpy.float64) * self.dt
        return [self.t0 + i * self.dt for i in range(first, last)]


def _doubles(count):
    return numpy.empty(count, dtype=numpy.float64) if numpy is not None else (ctypes.c_double * count)()


class Instrument:
    """The panel's connection: at most one open instrument and what the page has chosen."""

    def __init__(self):
        self.warnings = []        # positive statuses met in the current request
        self.lock = DriverLock(self._note_warning)
        self.scope = None         # the open vqscope.Scope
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

    @property
    def handle(self):
        """The C handle of the open instrument, or None."""
        return None if self.scope is None else self.scope.handle

    def _note_warning(self, warning):
        self.warnings.append({"function": warning.function, "status": warning.status,
                              "message": HINTS.get((warning.function, warning.status)) or warning.text})

    def take_warnings(self):
        warnings_, self.warnings = self.warnings, []
        return warnings_

    def _require_open(self):
        if self.scope is None:
            raise RequestError("no instrument is connected", 409)

    # ---- connection ----
    @driver_work
    def connect(self, resource, reset=False):
        """Opens @p resource (closing any open instrument first). The identity check is always
        asked for; the reset only when the user asks for it, so that connecting to a card that
        a program has set up does not undo its settings. (Opening a simulated instrument always
        resets the simulated state.)"""
        if not isinstance(resource, str) or not resource.strip():
            raise RequestError("resource: give a resource string, e.g. SIM VQ7312 VXI")
        self.disconnect()
        self.scope = vqscope.Scope(resource.strip(), id_query=True, reset=bool(reset))
        self.resource = resource.strip()
        self.simulated = self.scope.simulated
        self.running = "stop"
        self.virtual_points = 0
        self.step_flags = 0
        self.generators = {}
        self.records = {}
        self.measurements = []
        # Without a channel count the panel shows no inputs; the instrument stays open so that
        # the user sees the failure and can still reset or disconnect it.
        self.inputs = 0
        self.inputs = max(0, min(4, self.scope.inputs))

    @driver_work
    def disconnect(self):
        if self.scope is None:
            return
        scope, self.scope = self.scope, None
        self.records = {}
        self.generators = {}
        self.running = "stop"
        scope.close()

    @driver_work
    def reset(self):
        self._require_open()
        self.scope.reset()
        self.virtual_points = 0
        self.running = "stop"
        self.regenerate()  # the signal at the inputs outlives a reset of the instrument

    @driver_work
    def find_cards(self, limit=16):
        """Resource strings of the cards the I/O library enumerates."""
        found = []
        for n in range(1, limit + 1):
            text = ctypes.create_string_buffer(vqscope.TEXT_SIZE)
            kind = ctypes.c_uint16()
            try:
                vqscope.call("vqscopeM_card", text, ctypes.byref(kind), n)
            except vqscope.Error as error:
                if error.status == -1 and found:
                    break  # fewer than n cards: the list is complete
                raise
            found.append(text.value.decode(errors="replace"))
        return found

    # ---- settings ----
    @driver_work
    def set_input(self, channel, setting, value):
        self._require_open()
        if setting not in INPUT_SETTINGS:
            raise RequestError("unknown input setting %r" % setting)
        channel = code_of("channel", channel, "channel")
        attribute, kind = INPUT_SETTINGS[setting]
        setattr(self.scope.channel(channel), attribute, _number(value, kind, setting))

    @driver_work
    def step_input_range(self, channel, step):
        self._require_open()
        self.scope.channel(code_of("channel", channel, "channel")).step_range(_number(step, "int", "step"))

    @driver_work
    def set_timebase(self, setting, value):
        self._require_open()
        if setting not in TIMEBASE_SETTINGS:
            raise RequestError("unknown timebase setting %r" % setting)
        attribute, kind = TIMEBASE_SETTINGS[setting]
        setattr(self.scope, attribute, _number(value, kind, setting))
        if setting != "offset":
            self.virtual_points = 0  # a new series of steps starts from the set record
        self.regenerate()  # the test signals follow the record, and start where it starts

    @driver_work
    def step_timebase(self, direction):
        """Faster (+1) or slower (-1) along the instrument's sample-rate ladder, keeping the
        record length."""
        self._require_open()
        direction = _number(direction, "int", "direction")
        # The series' virtual record length goes in and comes back: Scope.step_timebase starts
        # every step from a new series, so the stepping is called as the driver documents it.
        virtual, flags = ctypes.c_uint32(self.virtual_points), ctypes.c_int(0)
        vqscope.call("vqscopeM_horizontal_range_increment", self.handle, direction, self.scope.points,
                     ctypes.byref(virtual), ctypes.byref(flags))
        self.virtual_points = virtual.value
        self.step_flags = flags.value
        self.regenerate()

    @driver_work
    def set_trigger(self, setting, value):
        self._require_open()
        if setting == "level":
            self.scope.set_trigger_level(_number(value, "real", "level"))
        elif setting == "source":
            self.scope.trigger_source = code_of("trigger source", value, setting)
        elif setting in TRIGGER_SETTINGS:
            attribute, kind = TRIGGER_SETTINGS[setting]
            setattr(self.scope, attribute, _number(value, kind, setting))
        else:
            raise RequestError("unknown trigger setting %r" % setting)

    @driver_work
    def set_acquisition(self, setting, value):
        self._require_open()
        if setting not in ACQUISITION_SETTINGS:
            raise RequestError("unknown acquisition setting %r" % setting)
        attribute, kind = ACQUISITION_SETTINGS[setting]
        setattr(self.scope, attribute, _number(value, kind, setting))

    @driver_work
    def acquire(self, mode):
        """Run (continuous acquisitions), Single (one acquisition) or Stop."""
        self._require_open()
        if mode == "stop":
            self.scope.stop()
            self.running = "stop"
            return
        if mode not in ("run", "single"):
            raise RequestError("mode: run, single or stop")
        self.scope.continuous = mode == "run"
        self.regenerate()
        self.scope.run()
        self.running = mode

    @driver_work
    def capture_complete(self):
        complete = ctypes.c_int(0)
        vqscope.call("vqscopeM_capture_complete_query", self.handle, ctypes.byref(complete))
        return complete.value != 0

    # ---- reference channels ----
    @driver_work
    def store_reference(self, destination, source):
        self._require_open()
        self.scope.store_reference(code_of("channel", destination, "destination"), code_of("channel", source, "source"))

    @driver_work
    def show_reference(self, channel, state):
        self._require_open()
        self.scope.show_reference(code_of("channel", channel, "channel"), bool(_number(state, "int", "state")))

    @driver_work
    def load_reference(self, channel, volts, x_increment, x_origin):
        """Loads parsed CSV values (signals.parse_csv; no increment: a file of volts alone, taken
        as sampled at the present timebase's interval) into a reference channel and shows it."""
        self._require_open()
        if x_increment is None:
            interval = ctypes.c_double(0.0)
            vqscope.call("vqscopeM_horizontal_interval_query", self.handle, ctypes.byref(interval))
            x_increment = interval.value if interval.value > 0 else 1e-6
        self.load_volts(channel, volts, x_increment, x_origin)
        self.scope.show_reference(channel, True)
        return len(volts)

    def load_volts(self, channel, volts, x_increment, x_origin=0.0, y_increment=1.0, y_origin=0.0):
        """Loads 64-bit volts into a channel (the data type whose load keeps the values
        unchanged)."""
        if numpy is not None and isinstance(volts, array.array):
            volts = numpy.frombuffer(volts, dtype=numpy.float64)  # the parsed file's doubles, not copied
        self.scope.load_waveform(channel, volts, float(x_increment), float(x_origin), float(y_increment),
                                 float(y_origin), vqscope.REAL64)

    # ---- test signals (simulated instruments acquire nothing) ----
    @driver_work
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
        self.scope.channel(channel).enabled = True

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
        points, span = self.scope.points, self.scope.time_span
        dt = span / points if points else 0.0
        if not points or not dt > 0 or points > signals.MAX_POINTS:
            raise RequestError("the timebase (%s points over %s s) gives no record to fill" % (points, span))
        volts = signals.generate(settings, points, dt)
        # The record starts where an acquired one would: the trigger (time 0) lies the
        # timebase's offset into it.
        origin = -self.scope.offset_time
        # The load stores its increment and origin as the channel's range and offset: pass the
        # input's own, so that loading a signal leaves the vertical settings as they were.
        inp = self.scope.channel(channel)
        self.load_volts(channel, volts, dt, origin, inp.range, inp.offset)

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
                item["value"] = self.scope.measure(entry["measurement"], entry["channel"])
            except vqscope.Error as error:
                item["value"] = None
                item["error"] = DriverError.of(error).as_dict()
            except ValueError as exc:  # a code outside the binding's tables
                item["value"] = None
                item["error"] = RequestError(str(exc)).as_dict()
            results.append(item)
        return results

    # ---- state readout ----
    @staticmethod
    def _read(errors, getter, *args):
        """A reading, or None with the driver's error noted."""
        try:
            return getter(*args)
        except vqscope.Error as error:
            errors.append(DriverError.of(error).as_dict())
            return None

    def state(self):
        """Everything the page shows, read afresh from the instrument. A failing query leaves
        its field null and adds its status to "errors"."""
        errors = []
        state = {"connected": self.scope is not None, "resource": self.resource,
                 "simulated": self.simulated, "running": self.running, "errors": errors}
        scope = self.scope
        if scope is None:
            return state
        read = self._read

        def attribute(owner, name, kind="real"):
            value = read(errors, getattr, owner, name)
            return None if value is None else _shown(value, kind)
        model = read(errors, getattr, scope, "model")
        state["identity"] = {"inputs": self.inputs, "idn": read(errors, getattr, scope, "idn"),
                             "model": None if model is None else "0x%08X" % model,
                             "driver_revision": read(errors, getattr, scope, "driver_revision")}
        inputs = []
        for channel in range(self.inputs):
            entry = {"index": channel, "name": CHANNEL_NAMES[channel]}
            owner = scope.channel(channel)
            for name, (binding_name, kind) in INPUT_SETTINGS.items():
                entry[name] = attribute(owner, binding_name, kind)
            entry["generator"] = self.generators.get(channel)
            inputs.append(entry)
        state["inputs"] = inputs
        timebase = {name: attribute(scope, binding_name, kind)
                    for name, (binding_name, kind) in TIMEBASE_SETTINGS.items()}
        timebase["sample_rate"] = attribute(scope, "sample_rate")
        timebase["virtual_points"] = self.virtual_points
        timebase["flags"] = self.step_flags
        state["timebase"] = timebase
        trigger = {name: attribute(scope, binding_name, kind)
                   for name, (binding_name, kind) in TRIGGER_SETTINGS.items()}
        source = read(errors, getattr, scope, "trigger_source")
        trigger["source"] = None if source is None else int(vqscope.TriggerSource[source])
        trigger["level"] = (read(errors, scope.trigger_level, source)
                            if trigger["source"] in LEVEL_SOURCES else None)
        state["trigger"] = trigger
        state["acquisition"] = {name: attribute(scope, binding_name, kind)
                                for name, (binding_name, kind) in ACQUISITION_SETTINGS.items()}
        references = []
        for ch in REFERENCES:
            enabled = read(errors, scope.reference_enabled, ch)
            references.append({"index": ch, "name": CHANNEL_NAMES[ch],
                               "enabled": None if enabled is None else _shown(enabled, "flag")})
        state["references"] = references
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
            if self._read(errors, getattr, self.scope.channel(channel), "enabled"):
                shown.append(channel)
        for channel in REFERENCES:
            if self._read(errors, self.scope.reference_enabled, channel):
                shown.append(channel)
        return shown

    @driver_work
    def read_record(self, channel):
        """Reads one channel's record into its kept array (grown only when the record is longer
        than it). The time axis is the preamble's: the time of point i is x_origin plus i times
        x_increment."""
        record = self.records.get(channel)
        if record is None:
            record = self.records[channel] = _Record()
        record.points = 0  # nothing valid until the read succeeds
        for _attempt in range(3):  # a record that grows between the preamble and the read
            preamble = self.scope.preamble(channel)
            count = preamble.points
            if count > signals.MAX_POINTS:
                raise RequestError("%d points is more than the panel reads (%d)" % (count, signals.MAX_POINTS))
            if record.volts is None or len(record.volts) < count:
                record.volts = _doubles(max(count, 1))
            try:
                record.points = self.scope.fetch_into(channel, record.volts, None, vqscope.REAL64)
            except ValueError:
                continue
            record.t0 = preamble.x_origin
            record.dt = preamble.x_increment if preamble.x_increment > 0 else 1.0
            return record
        raise RequestError("the record of %s kept growing while it was read" % CHANNEL_NAMES[channel], 409)

    def waveforms(self, width, channels=None):
        """Reads the shown channels and reduces each to min/max per pixel column."""
        self._require_open()
        width = _number(width, "int", "width")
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
