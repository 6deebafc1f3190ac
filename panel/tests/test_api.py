"""The panel's JSON API against the simulated instrument: each control reaches the instrument
(read back through the driver, not through the panel), the driver's refusals come back with
function, status and message, and requests that lack the token or name a foreign host are
refused."""
import ctypes
import http.client
import json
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
    instrument = panel.server.instrument
    kind, points, attribute = c_int(), c_uint32(), c_int()
    d = [c_double() for _ in range(4)]
    with instrument.lock:
        vqscope.call("vqscopeM_read_waveform_preamble", instrument.handle, channel, ctypes.byref(kind),
                     ctypes.byref(points), ctypes.byref(attribute), *[ctypes.byref(x) for x in d])
        volts = numpy.empty(points.value)
        times = numpy.empty(points.value)
        P = ctypes.POINTER(c_double)
        vqscope.call("vqscopeM_read_waveform", instrument.handle, channel, volts.ctypes.data_as(P),
                     times.ctypes.data_as(P), 4)
    return volts, times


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


REFUSALS = [
    # (request, body, function, status)
    ("trigger", {"setting": "source", "value": 30}, "vqscopeM_single_trigger_source", -220),
    ("input", {"channel": 12, "setting": "impedance", "value": 50}, "vqscopeM_single_input_impedance", -220),
    ("reference/store", {"destination": 12, "source": 0}, "vqscopeM_store_reference_waveform", -220),
    ("connect", {"resource": "PXI9::9::NOWHERE"}, "vqscopeM_initialize", -1),
]


@pytest.mark.parametrize("path, body, function, status", REFUSALS, ids=[r[2] for r in REFUSALS])
def test_a_bad_value_gives_the_drivers_status(panel, path, body, function, status):
    code, reply = panel.post(path, body)
    assert code == 422 and reply["ok"] is False
    assert reply["error"]["function"] == function
    assert reply["error"]["status"] == status
    assert reply["error"]["message"] == vqscope.message(status)
    assert "state" in reply  # the page shows what the instrument holds after the refusal


def test_a_value_that_is_not_a_number_is_refused_before_the_driver(panel):
    code, reply = panel.post("input", {"channel": 0, "setting": "range", "value": "ten"})
    assert code == 400 and reply["error"]["function"] is None and "not a number" in reply["error"]["message"]
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 0) == 10.0
    code, reply = panel.post("timebase", {"setting": "points", "value": 2.5})
    assert code == 400 and "whole number" in reply["error"]["message"]


def test_failed_reads_are_reported_per_channel(panel):
    """Inputs that are on but hold no waveform: the refresh names each with the driver's -1;
    measurements with a code outside the table carry the conversion's -220."""
    panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 1, "frequency": 1e6})
    panel.post("measurements", {"action": "add", "measurement": 13, "channel": 0})
    panel.post("measurements", {"action": "add", "measurement": 41, "channel": 0})
    code, reply = panel.post("waveforms", {"width": 100})
    assert code == 200 and reply["ok"]
    assert [s["name"] for s in reply["frame"]["series"]] == ["INP1"]
    failed = {(e["channel"], e["function"], e["status"]) for e in reply["errors"]}
    assert failed == {(name, "vqscopeM_read_waveform", -1) for name in ("INP2", "INP3", "INP4")}
    frequency, bad = reply["measurements"]
    assert frequency["value"] == 0.0 and "error" not in frequency  # every simulated measurement reads 0
    assert bad["value"] is None and bad["error"]["function"] == "vqscopeM_measure_immediate"
    assert bad["error"]["status"] == -220


def test_an_input_the_model_lacks_is_refused_by_the_simulator(panel):
    code, reply = panel.post("connect", {"resource": "SIM VQ7312"})  # the two-input card
    assert code == 200 and reply["state"]["identity"]["inputs"] == 2
    assert len(reply["state"]["inputs"]) == 2
    code, reply = panel.post("input", {"channel": 3, "setting": "coupling", "value": 1})
    assert code == 422 and reply["error"] == {"function": "vqscopeM_single_input_coupling", "status": -1,
                                              "message": vqscope.message(-1)}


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
    code, reply = panel.post("testsignal", {"channel": 0, "shape": "sine", "amplitude": 2, "frequency": 3.3e3})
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
    code, reply = panel.post("reference/load", {"channel": 8, "csv": "\n".join(rows)})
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
    code, reply = panel.post("reference/load", {"channel": 11, "csv": text.decode()})
    assert code == 200 and reply["loaded"] == len(source)
    loaded, times = driver_volts(panel, 11)
    assert numpy.allclose(loaded, source)
    assert times[1] - times[0] == pytest.approx(table[1, 0] - table[0, 0])


def test_a_bad_csv_file_is_refused_with_its_line(panel):
    code, reply = panel.post("reference/load", {"channel": 8, "csv": "time,volts\n0,1\n1e-6,x\n"})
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


def test_test_signal_shapes_follow_the_timebase(panel):
    panel.post("testsignal", {"channel": 1, "shape": "square", "amplitude": 0.8, "frequency": 1e6, "offset": 0.1})
    volts, _ = driver_volts(panel, 1)
    assert len(volts) == 1000 and set(numpy.round(volts, 9)) == {0.9, -0.7}
    # The load keeps the input's vertical settings as they were.
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 1) == 10.0
    assert readback(panel, "vqscopeM_single_input_offset_query", c_double, 1) == 0.0
    panel.post("timebase", {"setting": "points", "value": 4000})
    volts, times = driver_volts(panel, 1)
    assert len(volts) == 4000 and times[1] - times[0] == pytest.approx(2e-9)
    panel.post("testsignal", {"channel": 2, "shape": "noise", "amplitude": 0.2, "frequency": 1})
    noise, _ = driver_volts(panel, 2)
    assert noise.min() >= -0.2 and noise.max() <= 0.2 and noise.std() > 0.05
    code, reply = panel.post("testsignal", {"channel": 1, "shape": "triangle", "amplitude": 1, "frequency": 1})
    assert code == 400 and "shape" in reply["error"]["message"]
    code, reply = panel.post("testsignal", {"channel": 5, "shape": "sine", "amplitude": 1, "frequency": 1})
    assert code == 400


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
    ]
    for method, path, body, token, headers in cases:
        code, reply = panel.request(method, path, body, token=token, headers=headers)
        assert code == 403 and "token" in reply["error"]["message"], (method, path, token)
    assert readback(panel, "vqscopeM_single_input_range_query", c_double, 0) == 10.0
    code, reply = panel.request("GET", "/api/state?token=" + panel.token, token=False)
    assert code == 200 and reply["ok"]  # downloads are links: a GET may carry it in the query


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
    assert reply["error"] == {"function": "vqscopeM_num_of_chan", "status": -1002, "message": "I/O library error -1002"}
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
def test_the_command_prints_its_url_first_and_warns_for_an_explicit_host():
    launcher = os.environ.get("VQSCOPE_PANEL_COMMAND")
    command = [launcher] if launcher else [sys.executable, "-m", "vqscope_panel"]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([PANEL, os.path.join(ROOT, "python")]))
    process = subprocess.Popen(command + ["--host", "127.0.0.1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               env=env, text=True)
    try:
        first = process.stdout.readline().strip()
        match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([A-Za-z0-9_-]{20,})", first)
        assert match, first
        port, token = int(match.group(1)), match.group(2)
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
