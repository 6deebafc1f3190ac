"""The panel's JSON API against the simulated instrument: each control reaches the instrument
(read back through the driver, not through the panel), the driver's refusals come back with
function, status and message, and requests that lack the token or name a foreign host are
refused."""
import ctypes
import http.client
import io
import json
import logging
import os
import re
import signal
import subprocess
import sys
import threading

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL = os.path.dirname(HERE)
ROOT = os.path.dirname(PANEL)
sys.path.insert(0, os.path.join(ROOT, "python"))
sys.path.insert(0, PANEL)

import numpy  # noqa: E402
import vqscope  # noqa: E402
from vqscope_panel import server as panel_server  # noqa: E402

c_int, c_double, c_uint32 = ctypes.c_int, ctypes.c_double, ctypes.c_uint32


class Client:
    def __init__(self, server):
        self.server = server
        self.port = server.server_address[1]
        self.token = server.token

    def request(self, method, path, body=None, token=True, host=None, headers=None, raw=False):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        sent = {"Host": host if host is not None else "127.0.0.1:%d" % self.port}
        if token:
            sent[panel_server.TOKEN_HEADER] = self.token if token is True else token
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            sent["Content-Type"] = "application/json"
        sent.update(headers or {})
        conn.putrequest(method, path, skip_host=True)
        for k, v in sent.items():
            conn.putheader(k, v)
        conn.putheader("Content-Length", str(len(data or b"")))
        conn.endheaders(data)
        response = conn.getresponse()
        payload = response.read()
        conn.close()
        if raw:
            return response.status, payload
        return response.status, json.loads(payload)

    def post(self, path, body, **kw):
        return self.request("POST", "/api/" + path, body, **kw)

    def upload(self, channel, text, content_type="text/csv"):
        """A CSV file loaded into a reference channel, sent as the page sends it."""
        data = text.encode() if isinstance(text, str) else text
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        conn.request("POST", "/api/reference/load?channel=%s" % channel, data,
                     {"Host": "127.0.0.1:%d" % self.port, panel_server.TOKEN_HEADER: self.token,
                      "Content-Type": content_type})
        response = conn.getresponse()
        payload = json.loads(response.read())
        conn.close()
        return response.status, payload

    def get(self, path, **kw):
        return self.request("GET", "/api/" + path, **kw)


@pytest.fixture
def panel():
    """A panel server on a free port with the simulated four-input instrument open."""
    server = panel_server.make_server("SIM VQ7312 VXI", "127.0.0.1", 0)
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
    thread.start()
    yield Client(server)
    server.shutdown()
    server.server_close()
    with server.instrument.lock:
        server.instrument.disconnect()


def readback(panel, function, ctype, *leading):
    """A setting as the driver reports it on the panel's handle."""
    instrument = panel.server.instrument
    value = ctype()
    with instrument.lock:
        assert getattr(vqscope.lib, function)(instrument.handle, *leading, ctypes.byref(value)) >= 0, function
    return value.value


def driver_volts(panel, channel):
    """A channel's volts as the driver reads them, and their times as its preamble defines them
    (point i at x_origin plus i times x_increment; a simulated read's own times start at 0)."""
    instrument = panel.server.instrument
    kind, points, attribute = c_int(), c_uint32(), c_int()
    d = [c_double() for _ in range(4)]
    with instrument.lock:
        vqscope.call("vqscopeM_read_waveform_preamble", instrument.handle, channel, ctypes.byref(kind),
                     ctypes.byref(points), ctypes.byref(attribute), *[ctypes.byref(x) for x in d])
        volts = numpy.empty(points.value)
        P = ctypes.POINTER(c_double)
        vqscope.call("vqscopeM_read_waveform", instrument.handle, channel, volts.ctypes.data_as(P), None, 4)
    x_increment, x_origin = d[0].value, d[1].value
    return volts, x_origin + numpy.arange(points.value) * x_increment


CONTROLS = [
    # (request, body, driver query, leading arguments, expected value)
    ("input", {"channel": 1, "setting": "enabled", "value": 0}, "vqscopeM_channel_query", c_int, (1,), 0),
    ("input", {"channel": 1, "setting": "range", "value": 2.5}, "vqscopeM_single_input_range_query", c_double, (1,), 2.5),
    ("input", {"channel": 2, "setting": "offset", "value": -0.25}, "vqscopeM_single_input_offset_query", c_double,
     (2,), -0.25),
    ("input", {"channel": 0, "setting": "coupling", "value": 0}, "vqscopeM_single_input_coupling_query", c_int, (0,), 0),
    ("input", {"channel": 3, "setting": "impedance", "value": 1e6}, "vqscopeM_single_input_impedance_query", c_double,
     (3,), 1e6),
    ("timebase", {"setting": "points", "value": 5000}, "vqscopeM_single_horizontal_points_query", c_uint32, (), 5000),
    ("timebase", {"setting": "time", "value": 1e-3}, "vqscopeM_single_horizontal_time_query", c_double, (), 1e-3),
    ("timebase", {"setting": "offset", "value": 3e-6}, "vqscopeM_single_horizontal_offset_time_query", c_double,
     (), 3e-6),
    ("trigger", {"setting": "source", "value": 12}, "vqscopeM_single_trigger_source_query", c_int, (), 12),
    ("trigger", {"setting": "slope", "value": 1}, "vqscopeM_single_trigger_slope_query", c_int, (), 1),
    ("trigger", {"setting": "mode", "value": 1}, "vqscopeM_single_trigger_mode_query", c_int, (), 1),
    ("trigger", {"setting": "level", "value": 0.4}, "vqscopeM_single_trigger_level_query", c_double, (10,), 0.4),
    ("acquisition", {"setting": "type", "value": 3}, "vqscopeM_single_acquisition_type_query", c_int, (), 3),
    ("acquisition", {"setting": "count", "value": 16}, "vqscopeM_single_acquisition_count_query", c_int, (), 16),
    ("reference/show", {"channel": 9, "state": 1}, "vqscopeM_reference_query", c_int, (9,), 1),
]


@pytest.mark.parametrize("path, body, query, ctype, leading, expected", CONTROLS,
                         ids=["%s.%s" % (c[0], c[1].get("setting", c[1].get("channel"))) for c in CONTROLS])
def test_each_control_changes_the_instrument(panel, path, body, query, ctype, leading, expected):
    before = readback(panel, query, ctype, *leading)
    assert before != pytest.approx(expected), "the case must change the setting"
    status, reply = panel.post(path, body)
    assert status == 200 and reply["ok"], reply
    assert readback(panel, query, ctype, *leading) == pytest.approx(expected)
    assert reply["state"]["errors"] == []


def test_the_state_reports_what_the_driver_holds(panel):
    panel.post("input", {"channel": 1, "setting": "range", "value": 2.5})
    panel.post("trigger", {"setting": "source", "value": 14})
    panel.post("trigger", {"setting": "level", "value": -0.3})
    status, reply = panel.get("state")
    state = reply["state"]
    assert state["identity"] == {"inputs": 4, "idn": "VQAR,VQ7312VXI,SIMULATION", "model": "0x12000000",
                                 "driver_revision": readback_text("vqscopeM_driver_rev", panel)}
    assert state["simulated"] is True
    assert [c["range"] for c in state["inputs"]] == [10.0, 2.5, 10.0, 10.0]
    assert state["trigger"]["source"] == 14 and state["trigger"]["level"] == -0.3
    assert state["timebase"]["sample_rate"] == pytest.approx(readback(panel, "vqscopeM_horizontal_sample_rate_query",
                                                                      c_double))


def readback_text(function, panel):
    text = ctypes.create_string_buffer(256)
    vqscope.call(function, panel.server.instrument.handle, text)
    return text.value.decode()


def test_timebase_and_range_stepping(panel):
    rate = readback(panel, "vqscopeM_horizontal_sample_rate_query", c_double)
    panel.post("timebase/step", {"direction": 1})
    assert readback(panel, "vqscopeM_horizontal_sample_rate_query", c_double) == pytest.approx(2 * rate)
    assert readback(panel, "vqscopeM_single_horizontal_points_query", c_uint32) == 1000
    panel.post("timebase/step", {"direction": -1})
    assert readback(panel, "vqscopeM_horizontal_sample_rate_query", c_double) == pytest.approx(rate)
    panel.post("input/step", {"channel": 2, "step": -1})
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 2) == pytest.approx(5.0)
    panel.post("input/step", {"channel": 2, "step": 2})
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 2) == pytest.approx(20.0)


def test_a_refusal_of_the_driver_gives_its_status_and_the_bindings_text(panel):
    code, reply = panel.post("connect", {"resource": "PXI9::9::NOWHERE"})
    assert code == 422 and reply["ok"] is False
    with pytest.raises(vqscope.Error) as direct:
        vqscope.Scope("PXI9::9::NOWHERE")
    assert reply["error"] == {"function": "vqscopeM_initialize", "status": direct.value.status,
                              "message": direct.value.text}
    assert direct.value.status < 0
    assert "state" in reply  # the page shows what the instrument holds after the refusal


CODES_OUTSIDE = [
    # (request, body, the field the message names)
    ("trigger", {"setting": "source", "value": 30}, "source: 30 is not a trigger source"),
    ("input", {"channel": 12, "setting": "impedance", "value": 50}, "channel"),
    ("reference/store", {"destination": 12, "source": 0}, "destination"),
    ("measurements", {"action": "add", "measurement": "NOSUCH", "channel": 0}, "measurement"),
]


@pytest.mark.parametrize("path, body, field", CODES_OUTSIDE, ids=[c[0] for c in CODES_OUTSIDE])
def test_a_code_outside_its_table_is_refused_naming_the_field(panel, path, body, field):
    before = panel.get("state")[1]["state"]
    code, reply = panel.post(path, body)
    assert code == 400 and reply["ok"] is False and reply["error"]["function"] is None
    assert field in reply["error"]["message"], reply["error"]
    after = panel.get("state")[1]["state"]
    assert after == before  # nothing reached the instrument


from vqscope_panel import driver as panel_driver  # noqa: E402

CODE_SETTINGS = [(group, name) for group, settings in panel_driver.SETTINGS.items() for name, functions in
                 settings.items() if vqscope.FUNCTIONS[functions[0]][2][-1][5]]


@pytest.mark.parametrize("group, name", CODE_SETTINGS, ids=["%s.%s" % c for c in CODE_SETTINGS])
def test_every_code_of_a_setting_is_offered_and_reaches_the_driver(panel, group, name):
    """The page is offered exactly the binding's code set of each setting that takes codes, and
    every code of it, by number and by name, goes to the driver: set and read back, or refused
    by the driver with its status (never by the panel)."""
    setter, query = panel_driver.SETTINGS[group][name]
    codes = vqscope.CODE_SETS[vqscope.FUNCTIONS[setter][2][-1][5]]
    tables = panel.get("tables")[1]["tables"]
    assert tables["%s.%s" % (group, name)] == [[int(m), m.name] for m in sorted(codes, key=int)]
    path = "input" if group == "input" else group
    for member in codes:
        for given in (int(member), member.name.lower()):
            body = {"setting": name, "value": given}
            if group == "input":
                body["channel"] = 0
            code, reply = panel.post(path, body)
            assert code in (200, 422), (member, reply)
            if code == 200:
                state = reply["state"]
                shown = state["inputs"][0][name] if group == "input" else state[group][name]
                assert shown == int(member), (member, shown)
            else:
                assert reply["error"]["function"] == setter and reply["error"]["status"] < 0, reply


def test_a_value_that_is_not_a_number_is_refused_before_the_driver(panel):
    code, reply = panel.post("input", {"channel": 0, "setting": "range", "value": "ten"})
    assert code == 400 and reply["error"]["function"] is None and "not a number" in reply["error"]["message"]
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 0) == 10.0
    code, reply = panel.post("timebase", {"setting": "points", "value": 2.5})
    assert code == 400 and "whole number" in reply["error"]["message"]


def test_failed_reads_are_reported_per_channel(panel):
    """Inputs that are on but hold no waveform are listed as empty (with the driver's -1), not
    as errors: nothing is wrong with them. A measurement with a code outside the table is
    refused when it is added, naming it."""
    panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 1, "frequency": 5e6})
    panel.post("measurements", {"action": "clear"})
    panel.post("measurements", {"action": "add", "measurement": 13, "channel": 0})
    code, reply = panel.post("measurements", {"action": "add", "measurement": 41, "channel": 0})
    assert code == 400 and "measurement: 41 is not a measurement" in reply["error"]["message"]
    code, reply = panel.post("waveforms", {"width": 100})
    assert code == 200 and reply["ok"]
    assert [s["name"] for s in reply["frame"]["series"]] == ["INP1"]
    empty = {(e["channel"], e["function"], e["status"]) for e in reply["empty"]}
    assert empty == {(name, "vqscopeM_read_waveform_sized", -1) for name in ("INP2", "INP3", "INP4")}
    assert reply["errors"] == []
    (frequency,) = reply["measurements"]
    assert frequency["value"] == pytest.approx(5e6, rel=1e-3) and "error" not in frequency  # computed


def test_an_input_the_model_lacks_is_refused_by_the_simulator(panel):
    code, reply = panel.post("connect", {"resource": "SIM VQ7312"})  # the two-input card
    assert code == 200 and reply["state"]["identity"]["inputs"] == 2
    assert len(reply["state"]["inputs"]) == 2
    code, reply = panel.post("input", {"channel": 3, "setting": "coupling", "value": 1})
    assert code == 422 and reply["error"] == {"function": "vqscopeM_single_input_coupling", "status": -1,
                                              "message": vqscope.message(-1, "vqscopeM_single_input_coupling")}


def column_extremes(volts, times, tmin, tmax, width):
    """Per-column minima and maxima by assigning every sample to its column."""
    column = (tmax - tmin) / width
    index = numpy.clip(numpy.floor((times - tmin) / column).astype(int), 0, width - 1)
    lows = numpy.full(width, numpy.inf)
    highs = numpy.full(width, -numpy.inf)
    numpy.minimum.at(lows, index, volts)
    numpy.maximum.at(highs, index, volts)
    return lows, highs


def test_waveforms_are_reduced_to_min_and_max_per_column(panel):
    panel.post("timebase", {"setting": "points", "value": 1_000_000})
    for channel in (1, 2, 3):
        panel.post("input", {"channel": channel, "setting": "enabled", "value": 0})
    code, reply = panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 4, "frequency": 3.3e3})
    assert code == 200, reply
    code, body = panel.request("POST", "/api/waveforms", {"width": 640}, raw=True)
    assert code == 200
    assert len(body) < 40_000, "a million points must travel as a few thousand numbers"
    frame = json.loads(body)["frame"]
    (series,) = frame["series"]
    assert series["points"] == 1_000_000 and len(series["min"]) == len(series["max"]) == 640
    volts, times = driver_volts(panel, 0)
    lows, highs = column_extremes(volts, times, frame["tmin"], frame["tmax"], 640)
    assert numpy.allclose(series["min"], lows, rtol=1e-6, atol=1e-6)
    assert numpy.allclose(series["max"], highs, rtol=1e-6, atol=1e-6)
    assert max(series["max"]) == pytest.approx(2.0, rel=1e-6) and min(series["min"]) == pytest.approx(-2.0, rel=1e-6)


def test_a_single_sample_spike_survives_the_reduction(panel):
    rows = ["time,volts"] + ["%g,%g" % (i * 1e-6, 5.0 if i == 7777 else 0.0) for i in range(20000)]
    code, reply = panel.upload(8, "\n".join(rows))
    assert code == 200 and reply["loaded"] == 20000
    assert readback(panel, "vqscopeM_reference_query", c_int, 8) == 1
    for channel in range(4):
        panel.post("input", {"channel": channel, "setting": "enabled", "value": 0})
    frame = panel.post("waveforms", {"width": 300})[1]["frame"]
    (series,) = frame["series"]
    assert series["name"] == "REF1" and series["points"] == 20000
    assert series["dt"] == pytest.approx(1e-6)
    assert sorted(series["max"])[-2:] == [0.0, 5.0]
    spike_column = series["max"].index(5.0)
    assert spike_column == int((7777e-6 - frame["tmin"]) / ((frame["tmax"] - frame["tmin"]) / 300))
    assert set(series["min"]) == {0.0}


def test_references_store_load_and_export(panel):
    panel.post("testsignal", {"channel": 0, "shape": "square", "amplitude": 0.5, "frequency": 2e6})
    panel.post("waveforms", {"width": 200})  # the display's read acquires the input's record
    code, reply = panel.post("reference/store", {"destination": 9, "source": 0})
    assert code == 200 and reply["warnings"] == []
    assert readback(panel, "vqscopeM_reference_query", c_int, 9) == 1
    source, _ = driver_volts(panel, 0)
    stored, _ = driver_volts(panel, 9)
    assert numpy.array_equal(source, stored)
    # A store from a channel that is off is refused by the simulator with 1: shown as a warning.
    panel.post("input", {"channel": 1, "setting": "enabled", "value": 0})
    code, reply = panel.post("reference/store", {"destination": 10, "source": 1})
    assert code == 200 and reply["warnings"][0]["function"] == "vqscopeM_store_reference_waveform"
    assert reply["warnings"][0]["status"] == 1
    for channel in (2, 3):
        panel.post("input", {"channel": channel, "setting": "enabled", "value": 0})
    panel.post("waveforms", {"width": 200})
    code, text = panel.request("GET", "/api/export.csv?channels=INP1,REF2", raw=True)
    assert code == 200
    lines = text.decode().splitlines()
    assert lines[0] == "time (s),INP1 (V),REF2 (V)" and len(lines) == 1 + len(source)
    table = numpy.loadtxt(lines[1:], delimiter=",")
    assert numpy.allclose(table[:, 1], source) and numpy.allclose(table[:, 2], source)
    # The exported file loads back into a reference channel unchanged.
    code, reply = panel.upload(11, text)
    assert code == 200 and reply["loaded"] == len(source)
    loaded, times = driver_volts(panel, 11)
    assert numpy.allclose(loaded, source)
    assert times[1] - times[0] == pytest.approx(table[1, 0] - table[0, 0])


def test_a_bad_csv_file_is_refused_with_its_line(panel):
    code, reply = panel.upload(8, "time,volts\n0,1\n1e-6,x\n")
    assert code == 400 and "line 3" in reply["error"]["message"]
    assert readback(panel, "vqscopeM_reference_query", c_int, 8) == 0


def test_cursor_readout_uses_the_displayed_record(panel):
    panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 1.5, "frequency": 1e6})
    panel.post("waveforms", {"width": 100})
    volts, times = driver_volts(panel, 0)
    code, reply = panel.post("cursors", {"channel": "INP1", "t1": times[125], "t2": times[750] + 0.3 * (times[1] - times[0])})
    assert code == 200 and reply["v1"] == volts[125] and reply["v2"] == volts[750]
    code, reply = panel.post("cursors", {"channel": "INP1", "t1": -1.0, "t2": None})
    assert reply["v1"] is None and reply["v2"] is None


def test_the_time_axis_starts_where_the_record_does(panel):
    """The displayed times are the record's own: a test signal starts the timebase's offset
    before the trigger, a reference loaded from a file where the file's first time is."""
    panel.post("timebase", {"setting": "offset", "value": 0.5e-6})
    panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 1, "frequency": 1e6})
    frame = panel.post("waveforms", {"width": 100})[1]["frame"]
    (series,) = [s for s in frame["series"] if s["name"] == "INP1"]
    assert series["t0"] == pytest.approx(-0.5e-6) and frame["tmin"] == pytest.approx(-0.5e-6)
    volts, _ = driver_volts(panel, 0)
    assert panel.post("cursors", {"channel": "INP1", "t1": -0.5e-6, "t2": 0.0})[1]["v1"] == volts[0]
    rows = ["time,volts"] + ["%r,%r" % (1e-3 + i * 1e-6, float(i)) for i in range(50)]
    assert panel.upload("REF1", "\n".join(rows))[0] == 200
    for channel in range(4):
        panel.post("input", {"channel": channel, "setting": "enabled", "value": 0})
    (series,) = panel.post("waveforms", {"width": 100})[1]["frame"]["series"]
    assert series["name"] == "REF1" and series["t0"] == pytest.approx(1e-3)
    reply = panel.post("cursors", {"channel": "REF1", "t1": 1e-3, "t2": 1e-3 + 49e-6})[1]
    assert (reply["v1"], reply["v2"]) == (0.0, 49.0)


def test_test_signal_shapes_follow_the_timebase(panel):
    """The test signal is the driver's: set once, it is sampled by each acquisition at the
    timebase in force (the panel loads nothing when the timebase changes)."""
    panel.post("testsignal", {"channel": 1, "shape": "square", "amplitude": 1.6, "frequency": 1e6, "offset": 0.1})
    volts, _ = driver_volts(panel, 1)
    assert len(volts) == 1000 and set(numpy.round(volts, 9)) == {0.9, -0.7}
    # The signal leaves the input's vertical settings as they were.
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 1) == 10.0
    assert readback(panel, "vqscopeM_single_input_offset_query", c_double, 1) == 0.0
    panel.post("timebase", {"setting": "points", "value": 4000})
    volts, times = driver_volts(panel, 1)
    assert len(volts) == 4000 and times[1] - times[0] == pytest.approx(2e-9)
    panel.post("testsignal", {"channel": 2, "shape": "noise", "amplitude": 0.4, "frequency": 1})
    noise, _ = driver_volts(panel, 2)
    assert noise.min() >= -0.2 and noise.max() <= 0.2 and noise.std() > 0.05
    code, reply = panel.post("testsignal", {"channel": 1, "shape": "sawtooth", "amplitude": 1, "frequency": 1})
    assert code == 400 and "shape" in reply["error"]["message"]
    code, reply = panel.post("testsignal", {"channel": 5, "shape": "sine", "amplitude": 1, "frequency": 1})
    assert code == 400


def test_a_simulated_instrument_starts_with_a_sine_and_computed_measurements(panel):
    """Opened, the simulated instrument's INP1 holds a 1 MHz sine of 2 V peak to peak, sampled
    by the driver at the record's own times and triggered on its zero crossing (on the slope in
    force, which the simulator keeps from one opening to the next), and the listed measurements
    are computed from it."""
    code, reply = panel.post("waveforms", {"width": 100})
    assert code == 200 and [s["name"] for s in reply["frame"]["series"]] == ["INP1"]
    volts, times = driver_volts(panel, 0)
    assert len(volts) == 1000 and times[0] == pytest.approx(-1e-6)
    trigger = panel.get("state")[1]["state"]["trigger"]
    assert trigger["source"] == 10 and trigger["level"] == 0.0
    sign = 1 if trigger["slope"] == 0 else -1
    assert numpy.allclose(volts, sign * numpy.sin(2 * numpy.pi * 1e6 * times), atol=1e-9)
    values = {m["measurement"]: m["value"] for m in reply["measurements"]}
    assert values == {26: pytest.approx(2.0, rel=1e-6), 8: pytest.approx(numpy.sqrt(numpy.mean(volts ** 2)), rel=1e-6)}
    state = panel.get("state")[1]["state"]
    assert state["inputs"][0]["generator"] == {"channel": 0, "shape": 1, "amplitude": 2.0, "frequency": 1e6,
                                               "offset": 0.0}


TRIGGERS = [
    # (slope, level in volts): the sample at the trigger point crosses the level on the slope
    ("POSITIVE", 0.0),
    ("NEGATIVE", 0.0),
    ("POSITIVE", 0.5),
    ("NEGATIVE", -0.7),
]


@pytest.mark.parametrize("slope, level", TRIGGERS)
def test_run_shows_live_traces_triggered_where_asked(panel, slope, level):
    """In Run each refresh is a new acquisition (the added noise differs from one to the next),
    and every one is triggered: the trace crosses the trigger level on the slope asked at the
    trigger point."""
    assert panel.post("trigger", {"setting": "slope", "value": slope})[0] == 200
    assert panel.post("trigger", {"setting": "level", "value": level})[0] == 200
    assert panel.post("testsignal/noise", {"volts_rms": 0.002})[0] == 200
    assert panel.post("acquire", {"mode": "run"})[1]["state"]["running"] == "run"
    instrument = panel.server.instrument
    seen = []
    for _ in range(3):
        code, reply = panel.post("waveforms", {"width": 200})
        assert code == 200 and reply["running"] == "run"
        record = instrument.records[0]
        volts, times = numpy.array(record.volts[:record.points]), record.times()
        at = int(numpy.argmin(numpy.abs(times)))
        step = 2 * numpy.pi * 1e6 * (times[1] - times[0])  # the sine's largest change per sample (1 V peak)
        assert abs(volts[at] - level) <= step + 0.02, (volts[at - 2:at + 3], level)
        rising = volts[at + 3] > volts[at - 3]
        assert rising == (slope == "POSITIVE"), volts[at - 3:at + 4]
        seen.append(volts)
    assert not numpy.array_equal(seen[0], seen[1]) and not numpy.array_equal(seen[1], seen[2])
    assert panel.post("acquire", {"mode": "stop"})[1]["state"]["running"] == "stop"


def test_reset_restores_the_defaults_and_keeps_the_test_signal(panel):
    panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 1, "frequency": 1e6})
    panel.post("input", {"channel": 0, "setting": "range", "value": 0.5})
    panel.post("timebase", {"setting": "points", "value": 3000})
    code, reply = panel.post("reset", {})
    assert code == 200 and reply["ok"]
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 0) == 10.0
    volts, _ = driver_volts(panel, 0)
    assert len(volts) == readback(panel, "vqscopeM_single_horizontal_points_query", c_uint32) == 1000


def test_run_single_and_stop(panel):
    code, reply = panel.post("acquire", {"mode": "run"})
    assert reply["state"]["running"] == "run"
    assert readback(panel, "vqscopeM_single_acquisition_continuous_query", c_int) == 1
    code, reply = panel.post("acquire", {"mode": "single"})
    assert reply["state"]["running"] == "single"
    assert readback(panel, "vqscopeM_single_acquisition_continuous_query", c_int) == 0
    code, reply = panel.post("waveforms", {"width": 100})
    assert reply["complete"] is True and reply["running"] == "stop"  # the simulator is always complete
    code, reply = panel.post("acquire", {"mode": "stop"})
    assert reply["state"]["running"] == "stop"


# ---- access ----
def test_requests_without_the_token_are_refused(panel):
    cases = [
        ("POST", "/api/input", {"channel": 0, "setting": "range", "value": 1.0}, False, {}),
        ("POST", "/api/input", {"channel": 0, "setting": "range", "value": 1.0}, "0" * 32, {}),
        ("POST", "/api/input?token=" + panel.token, {"channel": 0, "setting": "range", "value": 1.0}, False, {}),
        ("GET", "/api/state", None, False, {}),
        # The page's URL carries the token once; the API takes it only from the header, so
        # that no link, log line or download history holds it.
        ("GET", "/api/state?token=" + panel.token, None, False, {}),
        ("GET", "/api/export.csv?token=" + panel.token, None, False, {}),
    ]
    for method, path, body, token, headers in cases:
        code, reply = panel.request(method, path, body, token=token, headers=headers)
        assert code == 403 and "token" in reply["error"]["message"], (method, path, token)
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 0) == 10.0


def test_requests_for_another_host_are_refused(panel):
    port = panel.port
    for host in ("evil.example:%d" % port, "127.0.0.1:%d" % (port + 1), "127.0.0.1.nip.example:%d" % port, ""):
        code, reply = panel.request("POST", "/api/input", {"channel": 0, "setting": "range", "value": 1.0}, host=host)
        assert code == 403 and "host" in reply["error"]["message"], host
        code, _ = panel.request("GET", "/", token=False, host=host, raw=True)
        assert code == 403, host
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 0) == 10.0
    for host in ("localhost:%d" % port, "LOCALHOST:%d" % port, "127.0.0.1:%d" % port):
        code, reply = panel.get("state", host=host)
        assert code == 200, host


def test_posts_must_be_json(panel):
    code, reply = panel.request("POST", "/api/input", None, headers={"Content-Type": "text/plain"})
    assert code == 415


def test_the_page_and_its_files_are_served(panel):
    code, page = panel.request("GET", "/", token=False, raw=True)
    assert code == 200 and b"vqscope panel" in page
    for path in ("/panel.js", "/plot.js", "/panel.css"):
        assert panel.request("GET", path, token=False, raw=True)[0] == 200
    assert panel.request("GET", "/../server.py", token=False, raw=True)[0] == 404


# ---- hardware: the stand-in I/O library emulates a card ----
class StandinConfig(ctypes.Structure):
    _fields_ = [("model", ctypes.c_uint32), ("interface_type", ctypes.c_uint16), ("revision", ctypes.c_float),
                ("block_buffer_addr", ctypes.c_uint32), ("maximum_transfer_size", ctypes.c_uint32),
                ("upload_buffer_size", ctypes.c_uint32), ("download_buffer_size", ctypes.c_uint32),
                ("memory_size", ctypes.c_uint32), ("timeout", ctypes.c_int32)]


def standin():
    path = os.environ.get("VQLINK_STANDIN")
    if not path:
        pytest.skip("VQLINK_STANDIN names no stand-in I/O library")
    lib = ctypes.CDLL(path, mode=ctypes.RTLD_GLOBAL)
    lib.vqlinkctl_default_config.restype = StandinConfig
    lib.vqlinkctl_default_config.argtypes = [ctypes.c_uint32]
    return lib


def test_a_card_without_answers_shows_the_io_librarys_statuses(panel):
    lib = standin()
    lib.vqlinkctl_reset()
    config = lib.vqlinkctl_default_config(0x12000201)
    assert lib.vqlinkctl_register(b"PXI3::7::INSTR", ctypes.byref(config)) == 0
    code, reply = panel.post("cards", {})
    assert code == 200 and reply["cards"] == ["PXI3::7::INSTR"]
    # The emulated card answers no query: the connection stands, and each reading that failed
    # is missing from the state with the I/O library's status.
    code, reply = panel.post("connect", {"resource": "PXI3::7::INSTR"})
    assert code == 422 and reply["error"]["function"] == "vqscopeM_num_of_chan"
    assert reply["error"] == {"function": "vqscopeM_num_of_chan", "status": -1002,
                              "message": vqscope.message(-1002, "vqscopeM_num_of_chan")}
    state = reply["state"]
    assert state["connected"] is True and state["simulated"] is False
    assert state["identity"]["model"] == "0x12000201" and state["identity"]["idn"] is None
    assert state["inputs"] == [] and state["timebase"]["points"] is None
    failed = {e["function"] for e in state["errors"] if e["status"] == -1002}
    assert {"vqscopeM_idn", "vqscopeM_single_horizontal_points_query", "vqscopeM_single_trigger_source_query"} <= failed
    code, reply = panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 1, "frequency": 1e6})
    assert code == 403 and "simulated" in reply["error"]["message"]
    code, reply = panel.post("disconnect", {})
    assert code == 200 and reply["state"]["connected"] is False
    lib.vqlinkctl_reset()


# ---- the command ----
def start_command(*args, env=None):
    """The panel command in a child process: (process, port, token) from the URL it prints
    first."""
    launcher = os.environ.get("VQSCOPE_PANEL_COMMAND")
    command = [launcher] if launcher else [sys.executable, "-m", "vqscope_panel"]
    env = dict(os.environ if env is None else env, PYTHONPATH=os.pathsep.join([PANEL, os.path.join(ROOT, "python")]))
    process = subprocess.Popen(command + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=env, text=True)
    first = process.stdout.readline().strip()
    match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([A-Za-z0-9_-]{20,})", first)
    if not match:
        process.kill()
        process.communicate()
        pytest.fail("the command printed %r first" % first)
    return process, int(match.group(1)), match.group(2)


def test_the_command_prints_its_url_first_and_warns_for_an_explicit_host():
    process, port, token = start_command("--host", "127.0.0.1")
    try:
        assert "warning" in process.stderr.readline()
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        conn.request("GET", "/api/state", headers={panel_server.TOKEN_HEADER: token})
        response = conn.getresponse()
        state = json.loads(response.read())["state"]
        assert response.status == 200 and state["resource"] == "SIM VQ7312 VXI" and state["connected"]
        conn.request("GET", "/api/state", headers={panel_server.TOKEN_HEADER: token[::-1]})
        assert conn.getresponse().status == 403
        conn.close()
    finally:
        process.send_signal(signal.SIGTERM)
        assert process.wait(timeout=10) == 0
        process.stdout.close()
        process.stderr.close()


def test_each_start_has_its_own_token():
    servers = [panel_server.make_server(None, "127.0.0.1", 0) for _ in range(3)]
    for server in servers:
        server.server_close()
    assert len({server.token for server in servers}) == 3


# ---- the server under bad, slow and hostile clients ----
from vqscope_panel import transport  # noqa: E402
import socket  # noqa: E402
import time  # noqa: E402

DEADLINE = 30.0  # the bound of every wait below; a condition that holds ends the wait at once


def wait_for(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            pytest.fail("not within %g s: %s" % (DEADLINE, what))
        time.sleep(0.02)


def served(limits):
    """A panel on the simulated instrument under @p limits, its log lines kept on the client;
    shut down and its instrument closed after the test."""
    lines = []
    server = panel_server.make_server("SIM VQ7312 VXI", "127.0.0.1", 0, limits=limits, log=lines.append)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    client = Client(server)
    client.lines = lines
    yield client
    server.shutdown()
    with server.instrument.lock:
        server.instrument.disconnect()


@pytest.fixture
def strict():
    """A panel whose time-outs are short, so that dropping a slow client is seen quickly."""
    yield from served(transport.Limits(header_timeout=1.0, send_timeout=1.0, idle_timeout=3, min_body_rate=1000))


def raw_request(panel, method, path, body=b"", headers=None, token=True):
    head = ["%s %s HTTP/1.1" % (method, path), "Host: 127.0.0.1:%d" % panel.port]
    if token:
        head.append("%s: %s" % (panel_server.TOKEN_HEADER, panel.token if token is True else token))
    for k, v in (headers or {}).items():
        head.append("%s: %s" % (k, v))
    return ("\r\n".join(head) + "\r\n\r\n").encode() + body


def read_reply(sock):
    """(status, headers, body) of one reply, or None where the server closed the connection."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, rest = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    headers = {k.strip().lower(): v.strip() for k, v in (line.split(":", 1) for line in lines[1:])}
    if "content-length" in headers:
        while len(rest) < int(headers["content-length"]):
            chunk = sock.recv(65536)
            if not chunk:
                break
            rest += chunk
    else:  # chunked or to the close
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            rest += chunk
    return int(lines[0].split()[1]), headers, rest


def connect(panel, timeout=5.0):
    return socket.create_connection(("127.0.0.1", panel.port), timeout=timeout)


def test_idle_connections_and_a_stalled_reader_hold_up_no_one(strict):
    panel = strict
    # Large replies, so that the stalled client's buffers fill.
    panel.post("timebase", {"setting": "points", "value": 1_000_000})
    for channel in range(4):
        panel.post("testsignal", {"channel": channel, "shape": "noise", "amplitude": 1, "frequency": 1})
    idle = [connect(panel) for _ in range(200)]
    stalled = socket.socket()
    stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    stalled.connect(("127.0.0.1", panel.port))
    body = json.dumps({"width": 8000}).encode()
    refresh = raw_request(panel, "POST", "/api/waveforms", body,
                          {"Content-Type": "application/json", "Content-Length": len(body)})
    stalled.setblocking(False)
    try:
        stalled.send(refresh * 20)  # pipelined, never read
    except BlockingIOError:
        pass
    try:
        for _ in range(10):
            with connect(panel, timeout=2.0) as other:  # every answer within 2 s, or a time-out
                other.sendall(raw_request(panel, "GET", "/api/state"))
                status, _, reply = read_reply(other)
                assert status == 200 and json.loads(reply)["state"]["connected"]
        # All of them are dropped in bounded time: idle ones for sending no request, the stalled
        # one for reading nothing of its reply.
        wait_for(lambda: panel.server.transport.connections() == 0, "every slow connection dropped")
        assert any("read nothing of its reply" in line for line in panel.lines), panel.lines[-5:]
        assert any("request headers not complete" in line for line in panel.lines)
    finally:
        for s in idle + [stalled]:
            s.close()


@pytest.fixture
def limited():
    """A panel with room for eight connections, whose time-outs never act during a test."""
    yield from served(transport.Limits(connections=8, header_timeout=DEADLINE * 2, idle_timeout=int(DEADLINE * 2)))


def owner_request(panel, sock):
    """The owner's state request on @p sock (kept open): its status."""
    sock.sendall(raw_request(panel, "GET", "/api/state"))
    reply = read_reply(sock)
    assert reply is not None, "the owner's connection was closed"
    return reply[0]


def closed_by_server(sock):
    """Whether the server has closed @p sock: reads to the end (blocking, bounded by DEADLINE)."""
    sock.settimeout(DEADLINE)
    try:
        while sock.recv(65536):
            pass
    except ConnectionResetError:
        pass
    return True


FLOODS = [
    # (what each connection of the flood sends: nothing, half a request, or a whole request
    # without the token, the page, which the server answers and keeps the connection for)
    ("idle", b""),
    ("half a request", b"GET /api/state HTTP/1.1\r\nHost: "),
    ("the page without the token", None),
]


@pytest.mark.parametrize("sends", [f[1] for f in FLOODS], ids=[f[0] for f in FLOODS])
def test_a_flood_of_connections_never_locks_the_owner_out(limited, sends):
    """Connections that carried no request with the token make room for new ones, oldest first:
    the owner, who opens a connection now and then and keeps another, is answered every time
    while a flood keeps the server at its connection limit."""
    panel = limited
    limit = panel.server.transport.limits.connections
    flood = []

    def open_flood(count):
        for _ in range(count):
            sock = connect(panel, timeout=DEADLINE)
            if sends is None:
                sock.sendall(raw_request(panel, "GET", "/", token=False))
            elif sends:
                sock.sendall(sends)
            flood.append(sock)
    kept = connect(panel, timeout=DEADLINE)
    try:
        assert owner_request(panel, kept) == 200
        open_flood(limit - 1)
        wait_for(lambda: panel.server.transport.connections() == limit, "the limit reached")
        for round_ in range(30):
            open_flood(limit)  # a whole limit's worth more, in the backlog before the owner's
            with connect(panel, timeout=DEADLINE) as fresh:
                assert owner_request(panel, fresh) == 200, "round %d: a new connection of the owner" % round_
            assert owner_request(panel, kept) == 200, "round %d: the owner's kept connection" % round_
        # The oldest went first: the whole first batch is closed, and the connections of the last
        # batch that came after the owner's last one are still served.
        assert all(closed_by_server(sock) for sock in flood[:limit - 1])
        last = flood[-1]
        if sends is None:
            assert read_reply(last)[0] == 200  # the page it asked for
        if sends:  # the rest of its request, which has no token: answered, then closed
            last.sendall(b"127.0.0.1:%d\r\n\r\n" % panel.port)
        else:
            last.sendall(raw_request(panel, "GET", "/", token=False))
        reply = read_reply(last)
        assert reply is not None, "the newest connection of the flood was closed"
        assert reply[0] == (403 if sends else 200)
        assert panel.server.transport.evicted >= 30 * limit - limit
        assert panel.server.transport.refused == 0
        assert any("closing the oldest connections" in line for line in panel.lines)
    finally:
        kept.close()
        for sock in flood:
            sock.close()


def test_connections_over_the_limit_are_refused_at_once_when_all_are_the_owners(limited):
    """Only when every connection has carried a request with the token is a further one refused,
    at once, with a 503 (the owner's included: none of the owner's is closed for it)."""
    panel = limited
    limit = panel.server.transport.limits.connections
    held = [connect(panel, timeout=DEADLINE) for _ in range(limit)]
    try:
        for sock in held:
            assert owner_request(panel, sock) == 200
        for sends in (b"", raw_request(panel, "GET", "/api/state")):
            with connect(panel, timeout=DEADLINE) as extra:
                extra.sendall(sends)
                status, _, body = read_reply(extra)
            assert status == 503 and b"too many connections" in body
        for sock in held:
            assert owner_request(panel, sock) == 200
        assert panel.server.transport.evicted == 0 and panel.server.transport.refused == 2
    finally:
        for sock in held:
            sock.close()


def test_a_slow_request_is_dropped(strict):
    with connect(strict) as sock:
        sock.sendall(b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n")  # headers never finished
        sock.settimeout(DEADLINE)
        assert sock.recv(100) == b""  # closed by the server
    assert any("request headers not complete within 1 s" in line for line in strict.lines)


LENGTHS = [
    # (Content-Length header or None, body sent, expected status, words of the message)
    ("-1", b"{}", 400, None),
    ("12abc", b"{}", 400, None),
    (None, b"", 400, "Content-Length"),
    (str(300 << 20), b"", 413, None),  # answered from the headers: the body is never sent
]


@pytest.mark.parametrize("length, body, status, words", LENGTHS, ids=["negative", "not a number", "missing", "too long"])
def test_request_lengths(strict, length, body, status, words):
    headers = {"Content-Type": "application/json"}
    if length is not None:
        headers["Content-Length"] = length
    with connect(strict, timeout=DEADLINE) as sock:
        sock.sendall(raw_request(strict, "POST", "/api/input", body, headers))
        code, _, reply = read_reply(sock)
        assert code == status, reply
        if words:
            assert words in json.loads(reply)["error"]["message"]
        if status != 400 or length is not None:
            assert read_reply(sock) is None  # waitress closes after refusing a request it could not read
    assert readback(strict, "vqscopeM_single_input_range_query", c_double, 0) == 10.0


def test_a_chunked_body_is_read(strict):
    payload = json.dumps({"channel": 2, "setting": "range", "value": 2.5}).encode()
    chunks = b"".join(b"%x\r\n%s\r\n" % (len(part), part) for part in (payload[:7], payload[7:])) + b"0\r\n\r\n"
    with connect(strict) as sock:
        sock.sendall(raw_request(strict, "POST", "/api/input", chunks,
                                 {"Content-Type": "application/json", "Transfer-Encoding": "chunked"}))
        code, _, reply = read_reply(sock)
    assert code == 200, reply
    assert readback(strict, "vqscopeM_single_input_range_query", c_double, 2) == 2.5


def test_a_refused_requests_body_is_not_taken_for_a_request(strict):
    inner = raw_request(strict, "POST", "/api/input", json.dumps({"channel": 0, "setting": "range", "value": 1}).encode(),
                        {"Content-Type": "application/json", "Content-Length": 46})
    with connect(strict) as sock:
        sock.sendall(raw_request(strict, "POST", "/api/input", inner,
                                 {"Content-Type": "application/json", "Content-Length": len(inner)}, token="0" * 32))
        code, _, _ = read_reply(sock)
        assert code == 403
        assert read_reply(sock) is None  # no second reply: the body was a body
    assert readback(strict, "vqscopeM_single_input_range_query", c_double, 0) == 10.0


BAD_BODIES = [
    # (request, raw JSON body, HTTP status, words the message must hold)
    ("input", "[" * 100000 + "]" * 100000, 400, "nests deeper"),
    ("input", '{"channel": 0, "setting": "range", "value": %s}' % ("[" * 20 + "]" * 20), 400, "nests deeper"),
    ("trigger", '{"setting": "level", "value": NaN}', 400, "level: nan is not a finite number"),
    ("input", '{"channel": 0, "setting": "range", "value": Infinity}', 400, "range: inf is not a finite number"),
    ("input", '{"channel": 0, "setting": "offset", "value": 1e400}', 400, "offset: inf is not a finite number"),
    ("timebase", '{"setting": "time", "value": -Infinity}', 400, "time: -inf is not a finite number"),
    ("cursors", '{"channel": "INP1", "t1": NaN, "t2": 0}', 400, "t1: nan is not a finite number"),
    ("cursors", '{"channel": "INP1", "t1": 0, "t2": "soon"}', 400, "t2: 'soon' is not a number"),
    ("input", '{"channel": "INP9", "setting": "range", "value": 1}', 400, "channel: 'INP9' is not a channel (INP1, INP2"),
    ("trigger", '{"setting": "source", "value": "EDGE"}', 400, "source: 'EDGE' is not a trigger source (TTLT0"),
    ("measurements", '{"action": "add", "measurement": "FASTEST", "channel": 0}', 400,
     "measurement: 'FASTEST' is not a measurement ("),
    ("testsignal", '{"channel": 0, "shape": "sine", "amplitude": NaN}', 400, "amplitude"),
]


@pytest.mark.parametrize("path, text, status, words", BAD_BODIES, ids=[
    "deep array", "deep value", "NaN level", "infinite range", "overflowing offset", "negative infinite time",
    "NaN cursor", "text cursor", "unknown channel", "trigger type for a source", "unknown measurement",
    "NaN amplitude"])
def test_bad_bodies_are_refused_naming_the_field(strict, path, text, status, words):
    before = readback(strict, "vqscopeM_single_trigger_level_query", c_double, 10)
    data = text.encode()
    with connect(strict, timeout=DEADLINE) as sock:
        sock.sendall(raw_request(strict, "POST", "/api/" + path, data,
                                 {"Content-Type": "application/json", "Content-Length": len(data)}))
        code, _, reply = read_reply(sock)
    assert code == status, reply[:300]
    message = json.loads(reply)["error"]["message"]
    assert words in message, message
    assert readback(strict, "vqscopeM_single_trigger_level_query", c_double, 10) == before
    assert readback(strict, "vqscopeM_single_input_range_query", c_double, 0) == 10.0


# ---- uploaded files ----
from vqscope_panel import signals  # noqa: E402
import array  # noqa: E402
import select  # noqa: E402

CSV_FILES = [
    # (what the file shows, its text, volts, sample interval, first time)
    ("header, two columns", "time,volts\n0,1\n1e-6,2\n2e-6,3\n", [1, 2, 3], 1e-6, 0.0),
    ("CR LF line ends", "time,volts\r\n1e-3,1\r\n1.5e-3,-1\r\n", [1, -1], 0.5e-3, 1e-3),
    ("lone CR line ends", "t,v\r5,1\r7,2\r9,3", [1, 2, 3], 2.0, 5.0),
    ("a byte order mark and no header", "\ufeff0,4\n1,5\n", [4, 5], 1.0, 0.0),
    ("a header in more than one byte per letter", "Zeit (µs);Spannung\n0;1\n2;2\n", [1, 2], 2.0, 0.0),
    ("the time column named second", "volts\ttime\n7\t0.5\n8\t1.5\n", [7, 8], 1.0, 0.5),
    ("blanks between cells", "  0   10 \n 1  20\n", [10, 20], 1.0, 0.0),
    ("comments and blank lines", "# from the bench\n\ntime,volts\n# first\n0,1\n\n1,2\n", [1, 2], 1.0, 0.0),
    ("volts alone", "volts\n1\n2\n3\n", [1, 2, 3], None, 0.0),
    ("a shorter channel in an export", "INP1 time (s),INP1 (V),REF1 time (s),REF1 (V)\n0,1,0,5\n1,2,,\n,,1,6\n",
     [1, 2], 1.0, 0.0),
    ("a last line without its line break", "0,1\n1,2", [1, 2], 1.0, 0.0),
]


@pytest.mark.parametrize("read_size", [1, 2, 3, 7, 1 << 20])
@pytest.mark.parametrize("text, volts, increment, origin", [c[1:] for c in CSV_FILES], ids=[c[0] for c in CSV_FILES])
def test_a_csv_file_parses_the_same_however_it_is_cut(text, volts, increment, origin, read_size):
    """The file is parsed as it is read: every cut of it into reads (inside a line break, a byte
    order mark or a letter of several bytes) gives the same record."""
    got, got_increment, got_origin = signals.parse_csv(io.BytesIO(text.encode()), None, read_size=read_size)
    assert isinstance(got, array.array) and got.typecode == "d"  # 8 bytes a sample
    assert list(got) == volts
    assert got_increment == (None if increment is None else pytest.approx(increment))
    assert got_origin == pytest.approx(origin)


BAD_CSV_FILES = [
    # (what is wrong, text, caps (rows, bytes), words of the refusal)
    ("a cell that is no number", "time,volts\n0,1\n1e-6,x\n", (100, None), "line 3: '1e-6,x' is not a row of numbers"),
    ("NaN", "time,volts\n0,1\n1e-6,nan\n", (100, None), "line 3: '1e-6,nan' holds a value that is not a finite"),
    ("time that stands still", "0,1\n0,2\n", (100, None), "the time column must increase"),
    ("nothing but a header", "time,volts\n", (100, None), "no rows of numbers"),
    ("not UTF-8", "0,1\n".encode() + b"\xff\xfe,2\n", (100, None), "not UTF-8 text"),
    ("a second column after the first row's one", "1\n2\n3,4\n", (100, None), "line 3: 2 values"),
    ("one row over the cap", "".join("%d,1\n" % i for i in range(11)), (10, None), "more than 10 rows"),
    ("lines of nothing past the cap", "0,1\n" + "\n" * (10 + signals.MAX_OTHER_LINES), (10, None), "more than 1034 lines"),
    ("bytes past the cap", "0,1\n1,2\n2,3\n", (100, 11), "larger than 11 bytes"),
]


@pytest.mark.parametrize("read_size", [1, 5, 1 << 20])
@pytest.mark.parametrize("text, caps, words", [c[1:] for c in BAD_CSV_FILES], ids=[c[0] for c in BAD_CSV_FILES])
def test_a_bad_csv_file_is_refused_naming_what_is_wrong(text, caps, words, read_size):
    data = text if isinstance(text, bytes) else text.encode()
    with pytest.raises(ValueError) as refusal:
        signals.parse_csv(io.BytesIO(data), None, *caps, read_size=read_size)
    assert words in str(refusal.value)


class CountingStream:
    """A file that counts what is taken from it, and the most in one read."""

    def __init__(self, rows):
        self.rows, self.given, self.largest, self.taken = rows, 0, 0, 0
        self.line = b"-1.25000000000\n"  # volts alone

    def read(self, size):
        self.largest = max(self.largest, size)
        count = min(self.rows - self.given, max(1, size // len(self.line)))
        self.given += count
        self.taken += count * len(self.line)
        return self.line * count


def test_a_file_is_read_in_bounded_pieces_and_refused_at_the_row_cap():
    """The parser never asks for more than one read's worth, keeps 8 bytes a row, and stops
    reading the moment the row cap is passed, far before the end of a huge file."""
    stream = CountingStream(rows=10 ** 9)
    with pytest.raises(ValueError, match="more than 100000 rows"):
        signals.parse_csv(stream, None, max_rows=100_000)
    assert stream.largest <= signals.READ_SIZE
    assert stream.taken <= 100_000 * len(stream.line) + 2 * signals.READ_SIZE
    stream = CountingStream(rows=50_000)
    reader = signals.CsvReader(None)
    while True:
        data = stream.read(signals.READ_SIZE)
        if not data:
            break
        reader.feed(data)
        assert len(reader._pending) < len(stream.line)  # no text is kept but an unfinished line
    volts, _, _ = reader.finish()
    assert len(volts) == 50_000 and volts.itemsize * len(volts) == 400_000


@pytest.fixture
def capped():
    """A panel that takes files of at most 1000 rows, whose time-outs never act during a test."""
    yield from served(transport.Limits(max_rows=1000, header_timeout=DEADLINE * 2, min_body_rate=1,
                                       idle_timeout=int(DEADLINE * 2)))


def send_until_answered(sock, head, length, piece):
    """Sends @p head, then @p piece after piece up to @p length bytes, until the server answers
    (or stops taking them); returns the body bytes sent and the reply."""
    sock.sendall(head)
    sock.setblocking(False)
    sent = 0
    try:
        while sent < length:
            readable, writable, _ = select.select([sock], [sock], [], DEADLINE)
            if readable or not writable:
                break
            try:
                sent += sock.send(piece[:length - sent])
            except BlockingIOError:
                continue
            except (BrokenPipeError, ConnectionResetError):
                break
    finally:
        sock.setblocking(True)
        sock.settimeout(DEADLINE)
    return sent, read_reply(sock)


UPLOAD_REFUSALS = [
    # (what the request is, its headers past the Host, the bytes of its body, its reply, words)
    ("more rows than the cap", {"Content-Type": "text/csv"}, b"1\n" * 32768, 413, "more than 2024 lines"),
    ("no token", {"Content-Type": "text/csv", "token": False}, b"1\n" * 32768, 403, "token"),
    ("a wrong token", {"Content-Type": "text/csv", "token": "x" * 32}, b"1\n" * 32768, 403, "token"),
]


@pytest.mark.parametrize("headers, piece, status, words", [c[1:] for c in UPLOAD_REFUSALS],
                         ids=[c[0] for c in UPLOAD_REFUSALS])
def test_an_upload_is_refused_before_its_body_is_read(capped, headers, piece, status, words):
    """A 64 MiB file of one-number rows (a size the byte cap allows) is refused as soon as its
    lines pass the cap, or from its headers when it lacks the token: the reply comes while the
    body is still being sent, and nothing reaches the instrument."""
    panel = capped
    headers = dict(headers)
    token = headers.pop("token", True)
    length = 64 << 20
    headers["Content-Length"] = length
    with connect(panel, timeout=DEADLINE) as sock:
        head = raw_request(panel, "POST", "/api/reference/load?channel=REF1", b"", headers, token=token)
        sent, reply = send_until_answered(sock, head, length, piece)
    assert reply is not None, "no reply"
    code, _, body = reply
    assert code == status and words in json.loads(body)["error"]["message"], body
    assert sent < length // 4, "the reply came only after %d of %d bytes" % (sent, length)
    assert readback(panel, "vqscopeM_reference_query", c_int, 8) == 0
    assert panel.get("state")[0] == 200  # the server goes on


def test_an_upload_within_the_caps_is_loaded(capped):
    rows = "time,volts\n" + "".join("%r,%r\n" % (i * 1e-6, i / 10) for i in range(1000))
    code, reply = capped.upload("REF2", rows)
    assert code == 200 and reply["loaded"] == 1000
    volts, times = driver_volts(capped, 9)
    assert numpy.array_equal(volts, numpy.arange(1000) / 10)
    assert times[1] - times[0] == pytest.approx(1e-6)
    code, reply = capped.upload("REF2", rows + "1e-3,0\n")
    assert code == 400 and "more than 1000 rows" in reply["error"]["message"]
    code, reply = capped.upload("REF2", rows, content_type="application/json")
    assert code == 415 and "text/csv" in reply["error"]["message"]


def test_a_chunked_upload_and_a_long_json_body_are_refused_from_their_headers(capped):
    panel = capped
    cases = [
        # (path, headers, status, words)
        ("/api/reference/load?channel=REF1", {"Content-Type": "text/csv", "Transfer-Encoding": "chunked"}, 411,
         "Content-Length"),
        ("/api/input", {"Content-Type": "application/json", "Content-Length": (1 << 20) + 1}, 413,
         "larger than 1048576 bytes"),
        ("/api/reference/load?channel=REF1", {"Content-Type": "text/csv", "Content-Length": (256 << 20) + 1}, 413,
         "larger than 268435456 bytes"),
    ]
    for path, headers, status, words in cases:
        with connect(panel, timeout=DEADLINE) as sock:
            sock.sendall(raw_request(panel, "POST", path, b"", headers))  # the body is never sent
            code, _, body = read_reply(sock)
            assert code == status and words in json.loads(body)["error"]["message"], (path, body)
            assert read_reply(sock) is None  # closed after it
    assert any("411" in line for line in panel.lines)


def test_a_cursor_far_outside_the_record_reads_nothing(panel):
    panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 1, "frequency": 1e6})
    panel.post("waveforms", {"width": 100})
    for far in (1e308, -1e308, 1.0):
        code, reply = panel.post("cursors", {"channel": "INP1", "t1": far, "t2": far})
        assert code == 200 and reply["v1"] is None and reply["v2"] is None, far


NAMES = [
    # (request, body naming a channel or code, driver query, leading arguments, expected)
    ("input", {"channel": "INP2", "setting": "range", "value": 2.5}, "vqscopeM_single_input_range_query", c_double,
     (1,), 2.5),
    ("input", {"channel": "inp4", "setting": "coupling", "value": 0}, "vqscopeM_single_input_coupling_query", c_int,
     (3,), 0),
    ("trigger", {"setting": "source", "value": "INP3"}, "vqscopeM_single_trigger_source_query", c_int, (), 12),
    ("trigger", {"setting": "source", "value": "ext"}, "vqscopeM_single_trigger_source_query", c_int, (), 14),
    ("reference/show", {"channel": "REF2", "state": 1}, "vqscopeM_reference_query", c_int, (9,), 1),
]


@pytest.mark.parametrize("path, body, query, ctype, leading, expected", NAMES,
                         ids=["INP2", "inp4", "INP3 trigger", "ext trigger", "REF2"])
def test_names_are_taken_where_codes_are(panel, path, body, query, ctype, leading, expected):
    assert readback(panel, query, ctype, *leading) != pytest.approx(expected)
    code, reply = panel.post(path, body)
    assert code == 200 and reply["ok"], reply
    assert readback(panel, query, ctype, *leading) == pytest.approx(expected)


def test_named_measurements_and_reference_channels(panel):
    panel.post("testsignal", {"channel": "INP1", "shape": "square", "amplitude": 0.5, "frequency": 2e6})
    code, reply = panel.post("reference/store", {"destination": "REF3", "source": "INP1"})
    assert code == 200 and readback(panel, "vqscopeM_reference_query", c_int, 10) == 1
    code, reply = panel.post("measurements", {"action": "add", "measurement": "freq", "channel": "REF3"})
    assert code == 200
    entry = reply["state"]["measurements"][-1]
    tables = panel.get("tables")[1]["tables"]
    assert dict(tables["measurement"])[entry["measurement"]] == "FREQ"
    assert dict(tables["channel"])[entry["channel"]] == "REF3"


def test_an_upload_is_parsed_while_others_are_answered(panel, monkeypatch):
    """The instrument is not locked while a CSV file is parsed: a state request is answered
    while the parse is held up."""
    parsing, release = threading.Event(), threading.Event()
    real = panel_server.signals.parse_csv

    def slow_parse(*args):
        parsing.set()
        assert release.wait(DEADLINE)
        return real(*args)
    monkeypatch.setattr(panel_server.signals, "parse_csv", slow_parse)
    result = {}
    upload = threading.Thread(target=lambda: result.update(
        reply=panel.upload(8, "0,1\n1e-6,2\n")))
    upload.start()
    try:
        assert parsing.wait(DEADLINE)
        code, reply = panel.get("state")  # would wait for the parse if it held the lock
        assert code == 200 and reply["state"]["connected"]
    finally:
        release.set()
        upload.join(DEADLINE)
    assert result["reply"][0] == 200 and result["reply"][1]["loaded"] == 2


def test_the_log_holds_no_token_and_one_line_per_bad_request():
    process, port, token = start_command("--verbose")
    try:
        host = "127.0.0.1:%d" % port
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE)
        conn.request("GET", "/?token=" + token, headers={"Host": host})
        assert conn.getresponse().read() and True
        conn.request("GET", "/api/state", headers={"Host": host, panel_server.TOKEN_HEADER: token})
        assert conn.getresponse().status == 200
        conn.close()
        with socket.create_connection(("127.0.0.1", port), timeout=DEADLINE) as sock:
            sock.sendall(b"GET / HTTP/1.1\r\nHost: " + host.encode() + b"\r\nContent-Length: -5\r\n\r\n")
            assert sock.recv(100).startswith(b"HTTP/1.1 400")
        # A client that resets its connection half-way through a request.
        sock = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        sock.sendall(b"POST /api/input HTTP/1.1\r\nHost: " + host.encode() + b"\r\nContent-Length: 100\r\n\r\n{")
        sock.close()
        # The last request of the run is logged once it has been answered: then every line
        # before it is in the log too.
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE)
        conn.request("GET", "/api/tables", headers={"Host": host, panel_server.TOKEN_HEADER: token})
        assert conn.getresponse().status == 200
        conn.close()
    finally:
        process.send_signal(signal.SIGTERM)
        _, log = process.communicate(timeout=DEADLINE)
    assert token not in log
    lines = log.splitlines()
    assert any(line.endswith("GET / 200") for line in lines), log
    assert any(line.endswith("GET /api/state 200") for line in lines), log
    assert len([line for line in lines if "400" in line and "Bad Request" in line]) == 1, log
    assert "Traceback" not in log


class GatedLock:
    """The instrument's lock, with an event set whenever a thread starts waiting for it: the
    test knows a request's driver work is held up without guessing when."""

    def __init__(self, inner):
        self.inner = inner
        self.waiting = threading.Event()

    def __enter__(self):
        self.waiting.set()
        self.inner.acquire()
        return self

    def __exit__(self, *exc):
        self.inner.release()


def refused(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=DEADLINE).close()
    except ConnectionRefusedError:
        return True
    except ConnectionResetError:  # was in the backlog as the socket closed
        pass
    return False


def open_fds():
    return set(os.listdir("/proc/self/fd"))


@pytest.mark.parametrize("held", [True, False], ids=["request-held-at-stop", "requests-running-at-stop"])
def test_stopping_never_leaves_a_worker_or_a_descriptor_behind(held):
    """Start and stop the server many times while requests are being served, replies are
    stalled, connections are idle or half-sent and the reaper is dropping some of them. Each
    stop must return only after the loop and every worker have ended, with every descriptor
    the server opened closed once: a descriptor closed under a live worker is reused by the
    next cycle's sockets and pipes, which is what the cycles are there to expose."""
    errors = []

    class Capture(logging.Handler):
        def emit(self, record):
            errors.append("waitress: " + record.getMessage())
    capture = Capture(logging.ERROR)
    logging.getLogger("waitress").addHandler(capture)
    body = json.dumps({"width": 2000}).encode()
    try:
        for cycle in range(25):
            before = open_fds()
            lines = []
            limits = transport.Limits(header_timeout=0.2, send_timeout=0.2, idle_timeout=3, min_body_rate=1000)
            server = panel_server.make_server("SIM VQ7312 VXI", "127.0.0.1", 0, limits=limits, log=lines.append)
            server.instrument.lock = gate = GatedLock(server.instrument.lock)
            holding = False
            panel = Client(server)

            def serve():
                try:
                    server.serve_forever()
                except BaseException as exc:  # the loop must end only through stop()
                    errors.append("loop: %r" % exc)
            loop = threading.Thread(target=serve, daemon=True)
            loop.start()
            panel.post("timebase", {"setting": "points", "value": 20_000})
            panel.post("testsignal", {"channel": 0, "shape": "noise", "amplitude": 1, "frequency": 1})
            clients = []
            refresh = raw_request(panel, "POST", "/api/waveforms", body,
                                  {"Content-Type": "application/json", "Content-Length": len(body)})
            if held:
                gate.inner.acquire()
                holding = True
                gate.waiting.clear()
            try:
                for _ in range(3):  # replies never read
                    stalled = socket.socket()
                    stalled.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    stalled.connect(("127.0.0.1", panel.port))
                    stalled.sendall(refresh * 8)
                    clients.append(stalled)
                half = connect(panel)
                half.sendall(b"GET /api/state HTTP/1.1\r\nHost: ")
                clients += [half, connect(panel)]
                stopper = threading.Thread(target=server.shutdown)
                if held:
                    assert gate.waiting.wait(DEADLINE), "no request reached the instrument"
                    stopper.start()
                    wait_for(lambda: refused(panel.port), "the listening socket closed")
                    # A worker is still held in its driver work: stopping must wait for it.
                    assert stopper.is_alive(), "the server stopped with a request still being served"
                    gate.inner.release()
                    holding = False
                else:
                    stopper.start()
                stopper.join()
            finally:
                if holding:
                    gate.inner.release()
                for s in clients:
                    s.close()
            tasks = server.transport.task_dispatcher
            assert not tasks.threads, "cycle %d: workers still running after stop: %s" % (cycle, tasks.threads)
            loop.join(DEADLINE)
            assert not loop.is_alive(), "cycle %d: the loop outlived stop" % cycle
            assert server.transport.trigger._closed and not server.transport._map
            server.server_close()  # a second stop is harmless
            with gate:
                server.instrument.disconnect()
            assert open_fds() <= before, "cycle %d: descriptors left open: %s" % (cycle, open_fds() - before)
            assert not errors, "cycle %d: %s" % (cycle, errors)
    finally:
        logging.getLogger("waitress").removeHandler(capture)


sys.path.insert(0, os.path.join(PANEL, "bench"))
import load_bench  # noqa: E402


def test_fifty_clients_are_all_answered_while_one_stalls(strict):
    """Fifty clients, each with its own connection, alternate state requests and refreshes
    while another client pipelines refreshes and never reads: every request is answered, and
    the stalled connection is dropped."""
    load_bench.prepare(strict.server.instrument, 20_000)
    stalled = load_bench.stall(strict.port, strict.token, refreshes=20)
    try:
        load = load_bench.Load(strict.port, strict.token, clients=50, requests=6).run()
        assert not load.errors, load.errors[:5]
        assert load.per_client == [6] * 50 and len(load.latencies) == 300
        wait_for(lambda: any("read nothing of its reply" in line for line in strict.lines),
                 "the stalled client dropped")
    finally:
        stalled.close()


def test_a_refresh_reads_into_the_arrays_it_keeps(panel):
    """The second refresh of the same record reads into the first one's array, and a longer
    record grows it once; what the display shows is the new data either way."""
    instrument = panel.server.instrument
    panel.post("testsignal", {"channel": 0, "shape": "square", "amplitude": 1, "frequency": 1e6})
    panel.post("waveforms", {"width": 100})
    kept = instrument.records[0].volts
    panel.post("testsignal", {"channel": 0, "shape": "square", "amplitude": 6, "frequency": 1e6})
    frame = panel.post("waveforms", {"width": 100})[1]["frame"]
    assert instrument.records[0].volts is kept
    assert max(frame["series"][0]["max"]) == pytest.approx(3.0)
    panel.post("timebase", {"setting": "points", "value": 4000})
    panel.post("waveforms", {"width": 100})
    grown = instrument.records[0].volts
    assert grown is not kept and len(grown) >= 4000
    panel.post("timebase", {"setting": "points", "value": 2000})
    frame = panel.post("waveforms", {"width": 100})[1]["frame"]
    assert instrument.records[0].volts is grown and frame["series"][0]["points"] == 2000


def test_record_writes_the_sessions_io_calls_to_a_replayable_trace(tmp_path):
    """--record starts the panel under the trace library, in front of the I/O library it would
    have used: the page is told it records, and the trace holds the calls the panel made."""
    if not os.environ.get("VQLINK_STANDIN") or not os.environ.get("VQSCOPE_PANEL_TRACE_DIR"):
        pytest.skip("needs the stand-in I/O library and the trace library")
    trace = tmp_path / "session.jsonl"
    process, port, token = start_command("--record", str(trace), "PXI0::1::INSTR")
    try:
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE)
        headers = {"Host": "127.0.0.1:%d" % port, panel_server.TOKEN_HEADER: token, "Content-Type": "application/json"}
        conn.request("POST", "/api/connect", json.dumps({"resource": "PXI0::2::INSTR"}), headers)
        reply = json.loads(conn.getresponse().read())
        conn.close()
        assert reply["state"]["recording"] == str(trace)
    finally:
        process.send_signal(signal.SIGTERM)
        _, log = process.communicate(timeout=DEADLINE)
    assert process.returncode == 0, log
    lines = [json.loads(line) for line in trace.read_text().splitlines()]
    assert lines[0]["vqlink_trace"] == 1
    assert os.path.realpath(lines[0]["library"]) == os.path.realpath(os.environ["VQLINK_STANDIN"])
    opened = [line["resource"] for line in lines[1:] if "resource" in line]
    assert opened[:1] == ["PXI0::1::INSTR"] and "PXI0::2::INSTR" in opened


def test_record_without_the_trace_library_is_refused(tmp_path):
    env = dict(os.environ, VQSCOPE_PANEL_TRACE_DIR=str(tmp_path))
    launcher = os.environ.get("VQSCOPE_PANEL_COMMAND")
    command = [launcher] if launcher else [sys.executable, "-m", "vqscope_panel"]
    env["PYTHONPATH"] = os.pathsep.join([PANEL, os.path.join(ROOT, "python")])
    done = subprocess.run(command + ["--record", str(tmp_path / "t.jsonl")], env=env, capture_output=True,
                          text=True, timeout=DEADLINE)
    assert done.returncode == 2 and "trace library" in done.stderr and not done.stdout
    assert not (tmp_path / "t.jsonl").exists()


# ---- an instrument behind vqscope-server ----
@pytest.fixture
def instrument_server():
    """vqscope-server on a free loopback port: (address, token)."""
    program = os.environ.get("VQSCOPE_PANEL_SERVER")
    if not program:
        pytest.skip("VQSCOPE_PANEL_SERVER names no vqscope-server (built with gRPC)")
    process = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    first = process.stdout.readline().split()
    try:
        assert first[:3] == ["vqscope-server", "listening", "on"] and first[4] == "token", first
        yield first[3], first[5]
    finally:
        process.terminate()
        process.communicate(timeout=DEADLINE)


@pytest.mark.parametrize("given", ["environment", "file"])
def test_the_panel_drives_an_instrument_behind_the_server(instrument_server, tmp_path, given):
    """--server HOST:PORT: the panel's instrument is the server's (another client of the server
    cannot open it while the panel holds it), its settings and measurements travel through the
    server, and the token comes from VQSCOPE_TOKEN or --token-file."""
    address, token = instrument_server
    env = dict(os.environ, VQSCOPE_TOKEN=token if given == "environment" else "")
    args = ["--server", address]
    if given == "file":
        (tmp_path / "token").write_text(token + "\n")
        args += ["--token-file", str(tmp_path / "token")]
    process, port, panel_token = start_command(*args, env=env)
    try:
        assert "vqscope-server at %s" % address in process.stderr.readline()
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=DEADLINE)
        headers = {"Host": "127.0.0.1:%d" % port, panel_server.TOKEN_HEADER: panel_token,
                   "Content-Type": "application/json"}

        def post(path, body):
            conn.request("POST", "/api/" + path, json.dumps(body), headers)
            response = conn.getresponse()
            return response.status, json.loads(response.read())
        code, reply = post("input", {"channel": "INP2", "setting": "range", "value": 2.5})
        assert code == 200, reply
        state = reply["state"]
        assert state["server"] == address and state["resource"] == "SIM VQ7312 VXI" and state["simulated"]
        assert state["inputs"][1]["range"] == 2.5
        code, reply = post("waveforms", {"width": 100})
        assert code == 200 and [s["name"] for s in reply["frame"]["series"]] == ["INP1"]
        assert reply["measurements"][0]["measurement"] == 26 and reply["measurements"][0]["value"] == pytest.approx(2.0)
        conn.close()
        import vqscope.remote
        with vqscope.remote.connect(address, token=token) as other:
            with pytest.raises(vqscope.Error):  # the simulator is one instrument, and the panel holds it
                other.Scope("SIM VQ7312 VXI")
    finally:
        process.send_signal(signal.SIGTERM)
        _, log = process.communicate(timeout=DEADLINE)
    assert process.returncode == 0, log


def test_a_wrong_token_for_the_server_is_refused_at_start(instrument_server):
    address, token = instrument_server
    launcher = os.environ.get("VQSCOPE_PANEL_COMMAND")
    command = [launcher] if launcher else [sys.executable, "-m", "vqscope_panel"]
    env = dict(os.environ, VQSCOPE_TOKEN=token[::-1], PYTHONPATH=os.pathsep.join([PANEL, os.path.join(ROOT, "python")]))
    done = subprocess.run(command + ["--server", address], env=env, capture_output=True, text=True, timeout=DEADLINE)
    assert done.returncode == 2 and not done.stdout
    assert "cannot reach the instrument server %s" % address in done.stderr, done.stderr
    env["VQSCOPE_TOKEN"] = ""
    done = subprocess.run(command + ["--server", address], env=env, capture_output=True, text=True, timeout=DEADLINE)
    assert done.returncode == 2 and "VQSCOPE_TOKEN" in done.stderr


class ChannelState:
    """What the reaper looks at on a connection, without one."""

    def __init__(self, owed, send_progress, last_activity, serving=False):
        self.total_outbufs_len = owed
        self.send_progress = send_progress
        self.last_activity = last_activity
        self.requests = ["being served"] if serving else []
        self.request_started = None
        self.request = None


SEND_CASES = [
    # (bytes owed, seconds since the client last took bytes, still serving its requests, dropped)
    (500_000, 12.0, True, True),     # pipelining keeps the server busy, yet it reads nothing
    (500_000, 12.0, False, True),
    (500_000, 3.0, True, False),     # still inside the time-out
    (0, 60.0, False, False),         # owes nothing: no reply is stalled
]


@pytest.mark.parametrize("owed, quiet, serving, dropped", SEND_CASES)
def test_a_reply_nobody_reads_is_dropped_however_busy_the_connection(owed, quiet, serving, dropped):
    limits = transport.Limits(send_timeout=10.0)
    now = time.monotonic()
    # Waitress's own activity stamp is fresh: every request served renews it.
    state = ChannelState(owed, now - quiet, time.time(), serving)
    reason = transport._Channel.overdue(state, now, limits)
    assert (reason is not None) == dropped, reason
    if dropped:
        assert "read nothing of its reply" in reason
    elif not owed:
        assert state.send_progress == now  # the clock starts again when a reply is owed
