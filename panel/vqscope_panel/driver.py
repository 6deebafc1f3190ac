"""The panel's side of the driver: one open instrument through the vqscope binding, every call
under one lock, every status kept for the page.

Calls on one handle must not overlap and all simulated handles share one simulated instrument,
so the whole panel talks to the driver through a single `Instrument` whose `lock` is held for
each request's driver work (the HTTP server runs requests on several threads)."""
import array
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
REFERENCES = [int(member) for member in vqscope.ChannelId if member.name.startswith("REF")]
# Trigger sources that have a level of their own, as the description of the level query says.
_LOWEST, _HIGHEST = vqscope.RANGES["vqscopeM_single_trigger_level_query"]["source"]
LEVEL_SOURCES = range(_LOWEST, _HIGHEST + 1)

# What a read of a channel that holds no waveform returns.
NO_WAVEFORM = {("vqscopeM_read_waveform_sized", -1)}

# Readable texts for statuses that mean something more specific to the page than the driver's
# text says.
HINTS = {
    ("vqscopeM_read_waveform_sized", -1): "the channel holds no waveform (give the input a test signal, store "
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
    """A method whose binding errors reach the page as DriverError (a server that cannot be
    reached or refuses the token: 502)."""
    def work(self, *args):
        try:
            return function(self, *args)
        except vqscope.ConnectionError as error:
            raise RequestError("the instrument server: %s" % error, 502) from None
        except vqscope.Error as error:
            raise DriverError.of(error) from None
        except (TypeError, ValueError) as exc:  # the binding refused an argument before the call
            raise RequestError(str(exc)) from None
    work.__name__, work.__doc__ = function.__name__, function.__doc__
    return work


# The page's settings: group -> setting -> (the C function that sets it, the one that reads it).
# What the value is (a real number, a count, a code of which set) is the description's, through
# the binding; so is the member of the typed Scope that calls each function.
SETTINGS = {
    "input": {
        "enabled": ("vqscopeM_channel_enable", "vqscopeM_channel_query"),
        "range": ("vqscopeM_single_input_range", "vqscopeM_single_input_range_query"),
        "offset": ("vqscopeM_single_input_offset", "vqscopeM_single_input_offset_query"),
        "coupling": ("vqscopeM_single_input_coupling", "vqscopeM_single_input_coupling_query"),
        "impedance": ("vqscopeM_single_input_impedance", "vqscopeM_single_input_impedance_query"),
    },
    "timebase": {
        "points": ("vqscopeM_single_horizontal_points", "vqscopeM_single_horizontal_points_query"),
        "time": ("vqscopeM_single_horizontal_time", "vqscopeM_single_horizontal_time_query"),
        "offset": ("vqscopeM_single_horizontal_offset_time", "vqscopeM_single_horizontal_offset_time_query"),
    },
    "trigger": {
        "source": ("vqscopeM_single_trigger_source", "vqscopeM_single_trigger_source_query"),
        "slope": ("vqscopeM_single_trigger_slope", "vqscopeM_single_trigger_slope_query"),
        "mode": ("vqscopeM_single_trigger_mode", "vqscopeM_single_trigger_mode_query"),
    },
    "acquisition": {
        "type": ("vqscopeM_single_acquisition_type", "vqscopeM_single_acquisition_type_query"),
        "count": ("vqscopeM_single_acquisition_count", "vqscopeM_single_acquisition_count_query"),
    },
}
# Arguments of other calls whose codes the page offers in its selectors.
CODE_ARGUMENTS = {
    "channel": ("vqscopeM_store_reference_waveform", "source"),
    "measurement": ("vqscopeM_measure_immediate", "measurement"),
    "shape": ("vqscopeM_sim_signal", "shape"),
}
_PART_OF_CLASS = {part.__name__: accessor for accessor, part in vqscope.PART_ACCESSORS.items()}


def _argument(function, name=None):
    """The description of an input of @p function (its last one by default): (name, C type,
    pointer levels, role, length, code set, nullable)."""
    inputs = [a for a in vqscope.FUNCTIONS[function][2] if a[3] == "in" and a[0] != "handle"]
    return next(a for a in inputs if a[0] == name) if name else inputs[-1]


def _value_kind(argument):
    """How a JSON value for @p argument is checked before the binding sees it."""
    if argument[5]:
        return "code"
    return {"double": "real", "uint32_t": "count", "unsigned": "count"}.get(argument[1], "int")


def code_set(function, name=None):
    """The binding's code set (an IntEnum) of an input of @p function."""
    return vqscope.CODE_SETS[_argument(function, name)[5]]


def _member(scope, function, channel=None):
    """(object, member name, kind) of the typed Scope that calls @p function."""
    part, member, kind = vqscope.MEMBERS[function]
    if part == "Scope":
        owner = scope
    elif part == "Channel":
        owner = scope.channel(channel)
    else:
        owner = getattr(scope, _PART_OF_CLASS[part])
    return owner, member, kind


def invoke(scope, function, *values, channel=None):
    """Calls @p function with @p values through its typed member of the Scope (a property
    setter takes the one value); returns what a method returns."""
    owner, member, kind = _member(scope, function, channel)
    if kind == "property":
        (value,) = values
        setattr(owner, member, value)
        return None
    return getattr(owner, member)(*values)


def write_setting(scope, function, value, channel=None):
    invoke(scope, function, value, channel=channel)


def read_setting(scope, function, channel=None):
    owner, member, kind = _member(scope, function, channel)
    value = getattr(owner, member)
    return value() if kind == "method" else value


def _number(value, kind, what):
    """Converts a JSON value to the setting's kind ("real", "int", "count"); the range is the
    driver's to judge, but a value that is not a finite number never reaches it."""
    if isinstance(value, bool) and kind != "real":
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


def _shown(value):
    """A reading as the page gets it: codes as their numbers."""
    return int(value) if isinstance(value, int) else value


def table_names(table):
    """The names of a code set, in code order."""
    return [member.name for member in sorted(table, key=int)]


def code_of(table, value, what):
    """A code of @p table (a code set of the binding) given as a number or by its name in any
    case ("INP1", "ref2", "FREQ")."""
    if not isinstance(value, str):
        number = _number(value, "int", what)
    else:
        try:
            return int(table[value.strip().upper()])
        except KeyError:
            pass
        try:
            number = _number(value, "int", what)  # a code written as text
        except RequestError:
            raise RequestError("%s: %r is not a %s (%s)" % (what, value, _set_name(table), ", ".join(table_names(table))))
    if number not in set(int(m) for m in table):
        raise RequestError("%s: %r is not a %s (%s)" % (what, value, _set_name(table), ", ".join(table_names(table))))
    return number


def _set_name(table):
    return {vqscope.ChannelId: "channel", vqscope.TriggerSource: "trigger source",
            vqscope.Measurement: "measurement"}.get(table, "code of %s" % table.__name__)


def channel_code(value, what="channel"):
    return code_of(vqscope.ChannelId, value, what)


def _setting_value(function, value, what):
    argument = _argument(function)
    kind = _value_kind(argument)
    if kind == "code":
        return code_of(vqscope.CODE_SETS[argument[5]], value, what)
    return _number(value, kind, what)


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
    return numpy.empty(count, dtype=numpy.float64) if numpy is not None else array.array("d", bytes(8 * count))


# What a simulated instrument starts with in the panel: a signal to look at, measurements
# computed from it, and two of them on the list.
START_SIGNAL = {"channel": 0, "shape": int(vqscope.SimSignal.SINE), "amplitude": 2.0, "frequency": 1e6, "offset": 0.0}
START_MEASUREMENTS = ("PTP", "DC")  # "DC": the RMS of the record


class Instrument:
    """The panel's connection: at most one open instrument and what the page has chosen.
    @p session opens instruments: the binding itself (in this process) or a client of
    vqscope-server (vqscope.remote.connect); both give the same Scope."""

    def __init__(self, session=None, where=None):
        self.session = vqscope if session is None else session
        self.where = where        # the server's address, for a remote session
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
        self.generators = {}      # channel index -> the test signal set on it (simulated only)
        self.noise = 0.0          # volts RMS of noise added to the test signals
        self._seed = 0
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
        resets the simulated state.) A simulated instrument starts with a test signal on INP1
        and measurements computed from the records."""
        if not isinstance(resource, str) or not resource.strip():
            raise RequestError("resource: give a resource string, e.g. SIM VQ7312 VXI")
        self.disconnect()
        self.scope = self.session.Scope(resource.strip(), id_query=True, reset=bool(reset))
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
        if self.simulated:
            self.generators = {START_SIGNAL["channel"]: dict(START_SIGNAL)}
            self.noise = 0.0
            self._simulate()
            for name in START_MEASUREMENTS:
                self.add_measurement(name, START_SIGNAL["channel"])

    def _simulate(self):
        """Gives the simulated inputs the signals the page chose, and computed measurements
        (after opening and after a reset, which both take them away)."""
        scope = self.scope
        invoke(scope, "vqscopeM_sim_measurements", int(code_set("vqscopeM_sim_measurements").COMPUTED))
        for channel, signal in sorted(self.generators.items()):
            invoke(scope, "vqscopeM_sim_signal", channel, signal["shape"], signal["amplitude"], signal["frequency"],
                   signal["offset"])
        if self.noise:
            self._seed += 1
            invoke(scope, "vqscopeM_sim_noise", self.noise, self._seed)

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
        if self.simulated:
            self._simulate()  # the signals at the inputs outlive a reset of the instrument

    @driver_work
    def find_cards(self, limit=16):
        """Resource strings of the cards the I/O library enumerates (on the server's machine
        for a remote session)."""
        found = []
        for n in range(1, limit + 1):
            try:
                resource = self.session.call("vqscopeM_card", n)[0]
            except vqscope.Error as error:
                if error.status == -1 and found:
                    break  # fewer than n cards: the list is complete
                raise
            found.append(str(resource))
        return found

    # ---- settings ----
    def _set(self, group, setting, value, channel=None):
        functions = SETTINGS[group].get(setting) if isinstance(setting, str) else None
        if functions is None:
            raise RequestError("unknown %s setting %r" % (group, setting))
        write_setting(self.scope, functions[0], _setting_value(functions[0], value, setting), channel)

    @driver_work
    def set_input(self, channel, setting, value):
        self._require_open()
        self._set("input", setting, value, channel_code(channel))

    @driver_work
    def step_input_range(self, channel, step):
        self._require_open()
        self.scope.channel(channel_code(channel)).step_range(_number(step, "int", "step"))

    @driver_work
    def set_timebase(self, setting, value):
        self._require_open()
        self._set("timebase", setting, value)
        if setting != "offset":
            self.virtual_points = 0  # a new series of steps starts from the set record

    @driver_work
    def step_timebase(self, direction):
        """Faster (+1) or slower (-1) along the instrument's sample-rate ladder, keeping the
        record length."""
        self._require_open()
        direction = _number(direction, "int", "direction")
        # The series' virtual record length goes in and comes back, as the driver documents it.
        points = read_setting(self.scope, SETTINGS["timebase"]["points"][1])
        virtual, flags = invoke(self.scope, "vqscopeM_horizontal_range_increment", direction, points, self.virtual_points)
        self.virtual_points, self.step_flags = int(virtual), int(flags)

    @driver_work
    def set_trigger(self, setting, value):
        self._require_open()
        if setting == "level":
            self.scope.set_trigger_level(_number(value, "real", "level"))
        else:
            self._set("trigger", setting, value)

    @driver_work
    def set_acquisition(self, setting, value):
        self._require_open()
        self._set("acquisition", setting, value)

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
        self.scope.run()
        self.running = mode

    @driver_work
    def capture_complete(self):
        return bool(read_setting(self.scope, "vqscopeM_capture_complete_query"))

    # ---- reference channels ----
    @driver_work
    def store_reference(self, destination, source):
        self._require_open()
        self.scope.store_reference(channel_code(destination, "destination"), channel_code(source, "source"))

    @driver_work
    def show_reference(self, channel, state):
        self._require_open()
        self.scope.show_reference(channel_code(channel), bool(_number(state, "int", "state")))

    @driver_work
    def load_reference(self, channel, volts, x_increment, x_origin):
        """Loads parsed CSV values (signals.parse_csv; no increment: a file of volts alone, taken
        as sampled at the present timebase's interval) into a reference channel and shows it."""
        self._require_open()
        if x_increment is None:
            interval = read_setting(self.scope, "vqscopeM_horizontal_interval_query")
            x_increment = interval if interval > 0 else 1e-6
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

    # ---- test signals (simulated instruments) ----
    @driver_work
    def set_test_signal(self, channel, shape, amplitude, frequency, offset=0.0):
        """Gives a simulated input a test signal through the driver: the acquisitions that
        follow sample it at the timebase in force. Shape "off" (or NONE) takes it away."""
        self._require_open()
        if not self.simulated:
            raise RequestError("test signals are offered only on simulated instruments", 403)
        channel = channel_code(channel)
        if not 0 <= channel < self.inputs:
            raise RequestError("test signals go into the inputs INP1 to INP%d" % self.inputs)
        shapes = code_set("vqscopeM_sim_signal", "shape")
        shape = int(shapes.NONE) if shape == "off" else code_of(shapes, shape, "shape")
        signal = {"channel": channel, "shape": shape, "amplitude": _number(amplitude, "real", "amplitude"),
                  "frequency": _number(frequency, "real", "frequency"),
                  "offset": _number(0.0 if offset is None else offset, "real", "offset")}
        invoke(self.scope, "vqscopeM_sim_signal", channel, shape, signal["amplitude"], signal["frequency"],
               signal["offset"])
        if shape == int(shapes.NONE):
            self.generators.pop(channel, None)
            return
        self.generators[channel] = signal
        write_setting(self.scope, SETTINGS["input"]["enabled"][0], 1, channel)

    @driver_work
    def set_noise(self, volts_rms):
        """Noise of @p volts_rms added to every test signal, new at each acquisition."""
        self._require_open()
        if not self.simulated:
            raise RequestError("test signals are offered only on simulated instruments", 403)
        volts_rms = _number(volts_rms, "real", "volts_rms")
        self._seed += 1
        invoke(self.scope, "vqscopeM_sim_noise", volts_rms, self._seed)
        self.noise = volts_rms

    # ---- measurements ----
    def add_measurement(self, measurement, channel):
        self._require_open()
        measurement = code_of(code_set("vqscopeM_measure_immediate", "measurement"), measurement, "measurement")
        channel = channel_code(channel)
        entry = {"id": self._next_measurement, "measurement": measurement, "channel": channel}
        self._next_measurement += 1
        self.measurements.append(entry)
        return entry

    def remove_measurement(self, ident):
        self.measurements = [m for m in self.measurements if m["id"] != ident]

    def read_measurements(self):
        """The listed measurements, each with its value and the instrument's status word of it
        (0 valid; a simulated instrument says 1 for a value the record cannot give)."""
        results = []
        for entry in self.measurements:
            item = dict(entry)
            try:
                item["value"], item["state"] = self.scope.measure_with_status(entry["measurement"], entry["channel"])
                if item["state"]:
                    item["value"] = None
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
        except vqscope.ConnectionError:
            raise
        except vqscope.Error as error:
            errors.append(DriverError.of(error).as_dict())
            return None

    def _settings(self, errors, group, channel=None):
        return {name: _shown(self._read(errors, read_setting, self.scope, functions[1], channel))
                for name, functions in SETTINGS[group].items()}

    @driver_work
    def state(self):
        """Everything the page shows, read afresh from the instrument. A failing query leaves
        its field null and adds its status to "errors"."""
        errors = []
        state = {"connected": self.scope is not None, "resource": self.resource, "server": self.where,
                 "simulated": self.simulated, "running": self.running, "errors": errors}
        scope = self.scope
        if scope is None:
            return state
        read = self._read
        model = read(errors, getattr, scope, "model")
        state["identity"] = {"inputs": self.inputs, "idn": read(errors, getattr, scope, "idn"),
                             "model": None if model is None else "0x%08X" % model,
                             "driver_revision": read(errors, getattr, scope, "driver_revision")}
        inputs = []
        for channel in range(self.inputs):
            entry = {"index": channel, "name": CHANNEL_NAMES[channel]}
            entry.update(self._settings(errors, "input", channel))
            entry["generator"] = self.generators.get(channel)
            inputs.append(entry)
        state["inputs"] = inputs
        timebase = self._settings(errors, "timebase")
        timebase["sample_rate"] = read(errors, read_setting, scope, "vqscopeM_horizontal_sample_rate_query")
        timebase["virtual_points"] = self.virtual_points
        timebase["flags"] = self.step_flags
        state["timebase"] = timebase
        trigger = self._settings(errors, "trigger")
        trigger["level"] = (read(errors, scope.trigger_level, trigger["source"])
                            if trigger["source"] in LEVEL_SOURCES else None)
        state["trigger"] = trigger
        state["acquisition"] = self._settings(errors, "acquisition")
        references = []
        for ch in REFERENCES:
            enabled = read(errors, scope.reference_enabled, ch)
            references.append({"index": ch, "name": CHANNEL_NAMES[ch],
                               "enabled": None if enabled is None else int(enabled)})
        state["references"] = references
        state["measurements"] = [dict(m) for m in self.measurements]
        state["noise"] = self.noise if self.simulated else None
        return state

    @staticmethod
    def tables():
        """The codes the page offers in its selectors, each set as [code, name] pairs in code
        order: those of the settings that take codes, by "group.setting", and the channels,
        measurements and test-signal shapes."""
        def pairs(table):
            return [[int(member), member.name] for member in sorted(table, key=int)]
        tables = {}
        for group, settings in SETTINGS.items():
            for name, functions in settings.items():
                argument = _argument(functions[0])
                if argument[5]:
                    tables["%s.%s" % (group, name)] = pairs(vqscope.CODE_SETS[argument[5]])
        for name, (function, argument) in CODE_ARGUMENTS.items():
            tables[name] = pairs(code_set(function, argument))
        return tables

    # ---- waveforms ----
    def shown_channels(self, errors):
        """The enabled inputs and reference channels."""
        shown = []
        for channel in range(self.inputs):
            if self._read(errors, read_setting, self.scope, SETTINGS["input"]["enabled"][1], channel):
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
