"""The panel's HTTP server: the page, its static files and a JSON API over one instrument.

Only the user who started the panel can drive the instrument: the server listens on the
loopback address unless told otherwise, every API request must carry the random token of the
printed URL in a header, and a request whose Host header names another host is refused (so a
web page in the same browser cannot reach the API through a name that resolves to this
machine).

No client can hold up another: the transport (transport.py) bounds every connection in time
and number, and the instrument's lock is held only for the driver calls of a request, never
while a request is read or its reply written; uploads are parsed before the lock is taken.
Requests are screened from their headers before their bodies are read: one without the token,
or with a body larger than its request takes, is refused without reading the body."""
import argparse
import hmac
import json
import os
import secrets
import signal
import socket
import sys
import threading
import urllib.parse

from . import decimate
from . import recording
from . import signals
from . import transport
from .driver import CHANNEL_NAMES, DriverError, Instrument, RequestError, channel_code

DEFAULT_RESOURCE = "SIM VQ7312 VXI"
TOKEN_HEADER = "X-Vqscope-Token"
MAX_DEPTH = 8         # the API's bodies are flat objects; deeper nesting is refused
# Requests whose body is a file, read by the route itself as it parses it (never held whole).
UPLOADS = {("POST", "/api/reference/load")}
UPLOAD_TYPES = ("text/csv", "text/plain")
HERE = os.path.dirname(os.path.abspath(__file__))
STATIC_DIR = os.path.join(HERE, "static")
STATIC_FILES = {
    "/": ("index.html", "text/html; charset=utf-8"),
    "/index.html": ("index.html", "text/html; charset=utf-8"),
    "/panel.js": ("panel.js", "text/javascript; charset=utf-8"),
    "/plot.js": ("plot.js", "text/javascript; charset=utf-8"),
    "/panel.css": ("panel.css", "text/css; charset=utf-8"),
}
# The plotting library, installed from the npm registry by the build (never fetched at run
# time). Without it the page draws with its own canvas renderer.
VENDOR_FILES = {
    "/vendor/uplot.js": ("uPlot.iife.min.js", "text/javascript; charset=utf-8"),
    "/vendor/uplot.css": ("uPlot.min.css", "text/css; charset=utf-8"),
}
LOOPBACK_NAMES = ("127.0.0.1", "localhost", "[::1]")
WILDCARDS = ("0.0.0.0", "::", "")
SECURITY_HEADERS = [
    ("Cache-Control", "no-store"),
    ("X-Content-Type-Options", "nosniff"),
    ("Referrer-Policy", "no-referrer"),
    ("X-Frame-Options", "DENY"),
    ("Content-Security-Policy", "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
                                "frame-ancestors 'none'"),
]
REASONS = {200: "OK", 400: "Bad Request", 403: "Forbidden", 404: "Not Found", 405: "Method Not Allowed",
           409: "Conflict", 411: "Length Required", 413: "Content Too Large", 415: "Unsupported Media Type",
           422: "Unprocessable Content", 500: "Internal Server Error"}


def vendor_dirs(explicit=None):
    """Where the plotting library may be: the given directory, the environment's choice, the
    package's own vendor directory (an installed panel), and the npm install beside the
    sources."""
    dirs = []
    for d in (explicit, os.environ.get("VQSCOPE_PANEL_VENDOR")):
        if d:
            dirs.append(d)
    dirs.append(os.path.join(STATIC_DIR, "vendor"))
    dirs.append(os.path.join(os.path.dirname(HERE), "node_modules", "uplot", "dist"))
    return dirs


def find_vendor_file(name, explicit=None):
    for d in vendor_dirs(explicit):
        path = os.path.join(d, name)
        if os.path.isfile(path):
            return path
    return None


def _url_host(host):
    return "[%s]" % host if ":" in host and not host.startswith("[") else host


class Reply:
    def __init__(self, status, body, content_type="application/json", headers=(), close=False):
        self.status = status
        self.body = body  # bytes, or an iterable of bytes written after the handler returned
        self.content_type = content_type
        self.headers = list(headers)
        self.close = close


def json_reply(status, payload, close=False):
    return Reply(status, json.dumps(_clean(payload), allow_nan=False, default=_jsonable).encode(), close=close)


def refusal(status, message, close=False):
    return json_reply(status, {"ok": False, "error": {"function": None, "status": None, "message": message}}, close)


class Request:
    def __init__(self, environ):
        self.environ = environ
        self.method = environ.get("REQUEST_METHOD", "GET")
        self.path = environ.get("PATH_INFO", "") or "/"
        self.query = urllib.parse.parse_qs(environ.get("QUERY_STRING", ""))
        self.limits = None  # the server's transport.Limits

    def header(self, name):
        key = name.upper().replace("-", "_")
        return self.environ.get(key if key in ("CONTENT_TYPE", "CONTENT_LENGTH") else "HTTP_" + key)

    def content_type(self):
        return (self.header("Content-Type") or "").split(";")[0].strip().lower()

    def content_length(self, limit):
        """The body's length, at most @p limit. waitress has read the whole body (decoding a
        chunked one and giving its length) before the request gets here."""
        length = self.header("Content-Length")
        if length is None:
            raise RequestError("Content-Length: missing (a request with a body must give its length)")
        try:
            length = int(length)
        except ValueError:
            raise RequestError("Content-Length: %r is not a length" % length)
        if length < 0:
            raise RequestError("Content-Length: %d is negative" % length)
        if length > limit:
            raise RequestError("request larger than %d bytes" % limit, 413)
        return length

    def json_body(self, limit):
        """The request's JSON object, of at most @p limit bytes."""
        if self.content_type() != "application/json":
            raise RequestError("send the request as application/json", 415)
        length = self.content_length(limit)
        data = self.environ["wsgi.input"].read(length) if length else b""
        if not data:
            return {}
        try:
            body = json.loads(data.decode("utf-8"))
        except RecursionError:
            raise RequestError("the request nests deeper than %d levels" % MAX_DEPTH)
        except (UnicodeDecodeError, ValueError):
            raise RequestError("the request is not valid JSON")
        if not isinstance(body, dict):
            raise RequestError("the request must be a JSON object")
        _check_depth(body, MAX_DEPTH)
        return body


def _check_depth(value, limit):
    stack = [(value, 1)]
    while stack:
        item, depth = stack.pop()
        if depth > limit:
            raise RequestError("the request nests deeper than %d levels" % limit)
        children = item.values() if isinstance(item, dict) else item if isinstance(item, list) else ()
        stack.extend((child, depth + 1) for child in children if isinstance(child, (dict, list)))


class PanelApp:
    """The WSGI application: checks, routing, and the instrument's lock around driver work."""

    def __init__(self, instrument, token, allowed_hosts, vendor_dir, plot_library, verbose, log, limits):
        self.instrument = instrument
        self.token = token
        self.allowed_hosts = allowed_hosts
        self.vendor_dir = vendor_dir
        self.plot_library = plot_library
        self.verbose = verbose
        self.log = log
        self.limits = limits

    def __call__(self, environ, start_response):
        request = Request(environ)
        try:
            reply = self.handle(request)
        except RequestError as exc:
            reply = json_reply(exc.http_status, {"ok": False, "error": exc.as_dict()})
        except Exception as exc:  # a fault of the panel itself: one line, and say so to the page
            self.log("internal error in %s %s: %s: %s" % (request.method, request.path, type(exc).__name__, exc))
            reply = refusal(500, "internal error of the panel: %s" % type(exc).__name__)
        if self.verbose:
            # The path alone: the query of the page's URL holds the token.
            self.log("%s %s %s %d" % (environ.get("REMOTE_ADDR", "?"), request.method, request.path, reply.status))
        headers = [("Content-Type", reply.content_type)] + SECURITY_HEADERS + reply.headers
        body = reply.body
        if request.method == "HEAD":
            body = []
        elif isinstance(body, bytes):
            # waitress closes the connection after a reply of unstated length (the application
            # may not send a Connection header itself).
            if not reply.close:
                headers.append(("Content-Length", str(len(body))))
            body = [body]
        start_response("%d %s" % (reply.status, REASONS.get(reply.status, "")), headers)
        return body

    def has_token(self, given):
        return given is not None and hmac.compare_digest(given.encode(errors="replace"), self.token.encode())

    def refuse_access(self, method, path, host, token):
        """The refusal of a request for a foreign host, or of an API request without the token;
        None when neither."""
        if (host or "").strip().lower() not in self.allowed_hosts:
            # Checked before anything else, static files included.
            return refusal(403, "this panel answers only requests addressed to it by its own host name", close=True)
        if path.startswith("/api/") and method in ("GET", "HEAD", "POST") and not self.has_token(token):
            # Closed after the reply: nothing more is read from a client without the token.
            return refusal(403, "missing or wrong token: open the URL that vqscope-panel printed", close=True)
        return None

    def handle(self, request):
        request.limits = self.limits
        refused = self.refuse_access(request.method, request.path, request.header("Host"), request.header(TOKEN_HEADER))
        if refused is not None:
            return refused
        if request.method not in ("GET", "HEAD", "POST"):
            return refusal(405, "the panel answers GET, HEAD and POST")
        if not request.path.startswith("/api/"):
            if request.method == "POST":
                return refusal(405, "static files are read with GET")
            return self.static(request.path)
        route = ROUTES.get((request.method if request.method != "HEAD" else "GET", request.path))
        if route is None:
            return refusal(404, "no such API request: %s %s" % (request.method, request.path))
        if (request.method, request.path) in UPLOADS:
            body = None  # the route reads the file itself
        else:
            body = request.json_body(self.limits.max_json) if request.method == "POST" else {}
        return route(self.instrument, body, request)

    # ---- screening, from the headers alone, before a body is read (transport.Screening) ----
    def screen(self, parsed):
        """@p parsed: waitress's parser of a request whose headers are complete. Refuses at once
        what handle() would refuse for its host or token (so that no body of such a request is
        ever read) and a body longer than its request takes; caps an upload's lines."""
        headers = parsed.headers
        method, path = parsed.command, parsed.path
        token = headers.get(TOKEN_HEADER.upper().replace("-", "_"))
        refused = self.refuse_access(method, path, headers.get("HOST"), token)
        if refused is not None:
            # A flood of such requests would flood the log: noted only when every request is.
            note = "%s %s %d" % (method, path, refused.status) if self.verbose else False
            return transport.Screening(refusal=self.early(refused, note))
        owner = self.has_token(token)
        if (method, path) in UPLOADS:
            return transport.Screening(owner, max_bytes=self.limits.max_body,
                                       max_lines=self.limits.max_rows + signals.MAX_OTHER_LINES)
        return transport.Screening(owner, max_bytes=self.limits.max_json)

    def too_large(self, parsed, limit):
        what = "the file is" if (parsed.command, parsed.path) in UPLOADS else "request"
        return self.early(refusal(413, "%s larger than %d bytes" % (what, limit), close=True))

    def length_required(self, parsed):
        return self.early(refusal(411, "send the file with a Content-Length (not chunked)", close=True))

    def too_many_lines(self, parsed, limit):
        return self.early(refusal(413, "CSV file: more than %d lines (at most %d rows of numbers)" % (
            limit, self.limits.max_rows), close=True))

    @staticmethod
    def early(reply, note=True):
        """A reply in the form the transport sends before the body is read; @p note: the line
        for the log (True: the reply's message, False: none)."""
        headers = [("Content-Type", reply.content_type)] + SECURITY_HEADERS + reply.headers
        if note is True:
            note = json.loads(reply.body)["error"]["message"]
        return transport.Refusal(reply.status, REASONS.get(reply.status, ""), reply.body, headers, note)

    def static(self, path):
        if STATIC_FILES.get(path, ("",))[0] == "index.html":
            return Reply(200, self.page(), STATIC_FILES[path][1])
        if path in STATIC_FILES:
            name, kind = STATIC_FILES[path]
            full = os.path.join(STATIC_DIR, name)
        elif path in VENDOR_FILES and self.plot_library:
            name, kind = VENDOR_FILES[path]
            full = find_vendor_file(name, self.vendor_dir)
        else:
            full = None
        if full is None or not os.path.isfile(full):
            return Reply(404, b"not found\n", "text/plain; charset=utf-8")
        with open(full, "rb") as f:
            return Reply(200, f.read(), kind)

    def page(self):
        """The page, with the plotting library's tags only where the library is installed (the
        page's own renderer takes over without them)."""
        with open(os.path.join(STATIC_DIR, "index.html"), encoding="utf-8") as f:
            page = f.read()
        present = self.plot_library and find_vendor_file(VENDOR_FILES["/vendor/uplot.js"][0],
                                                         self.vendor_dir) is not None
        page = page.replace("<!--plot-library-style-->",
                            '<link rel="stylesheet" href="vendor/uplot.css">' if present else "")
        page = page.replace("<!--plot-library-script-->", '<script src="vendor/uplot.js"></script>' if present else "")
        return page.encode()


class PanelServer:
    """The application on its transport, with the calls of a standard-library server
    (serve_forever, shutdown, server_close) for the command, the tests and the benchmark."""

    def __init__(self, address, instrument, token=None, extra_hosts=(), vendor_dir=None, verbose=False,
                 plot_library=True, limits=None, log=None):
        self.instrument = instrument
        self.token = token or secrets.token_urlsafe(24)
        self.log = log or _stderr_log
        host, port = address
        allowed = set()  # filled once the port is known
        limits = limits or transport.Limits()
        self.app = PanelApp(instrument, self.token, allowed, vendor_dir, plot_library, verbose, self.log, limits)
        self.transport = transport.Server(self.app, host, port, limits, self.log)
        port = int(self.transport.effective_port)
        self.port = port
        self.server_address = (host, port)
        names = set(LOOPBACK_NAMES) | {_url_host(h) for h in extra_hosts}
        if host in WILDCARDS:
            names |= {socket.gethostname(), socket.getfqdn()}
        else:
            names.add(_url_host(host))
        allowed |= {"%s:%d" % (n.lower(), port) for n in names if n}
        if port == 80:
            allowed |= {n.lower() for n in names if n}
        self.allowed_hosts = allowed
        self.url_host = socket.gethostname() if host in WILDCARDS else _url_host(host)

    @property
    def url(self):
        return "http://%s:%d/?token=%s" % (self.url_host, self.port, self.token)

    def serve_forever(self, poll_interval=None):
        self.transport.run()

    def shutdown(self):
        """Returns once the server has stopped: see transport.Server.stop."""
        self.transport.stop()

    def server_close(self):
        self.transport.stop()


_log_lock = threading.Lock()


def _stderr_log(line):
    with _log_lock:
        sys.stderr.write("vqscope-panel: %s\n" % line)
        sys.stderr.flush()


def _clean(value):
    """JSON has no NaN or infinity: a reading that is not a finite number is shown as none."""
    if isinstance(value, float):
        return value if value == value and value not in (float("inf"), float("-inf")) else None
    if isinstance(value, dict):
        return {k: _clean(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_clean(v) for v in value]
    return value


def _jsonable(value):
    if hasattr(value, "tolist"):
        return value.tolist()
    raise TypeError("not JSON: %r" % (value,))


# ---- routes: each takes (instrument, body, request) and returns a Reply. Driver work happens
# under the instrument's lock; the reply is encoded and written after it is released. ----

def state_payload(instrument, extra=None, error=None):
    """The reply of an action: the fresh state, the warnings of the call, and the driver's
    error if it failed. The caller holds the lock."""
    warnings = instrument.take_warnings()
    state = instrument.state()
    state["recording"] = RECORDING.get("file")
    warnings += instrument.take_warnings()
    payload = {"ok": error is None, "state": state, "warnings": warnings}
    if error is not None:
        payload["error"] = error.as_dict()
    if extra:
        payload.update(extra)
    return payload


def _action(function, prepare=None):
    """An API request that changes the instrument and answers with its state (HTTP 422 when the
    driver refused it). @p prepare, if given, works on the request before the lock is taken (an
    upload's parsing) and its result is passed on."""
    def route(instrument, body, request):
        prepared = prepare(request) if prepare else None
        with instrument.lock:
            instrument.take_warnings()
            try:
                extra = function(instrument, body, prepared) if prepare else function(instrument, body)
                error = None
            except DriverError as exc:
                extra, error = None, exc
            payload = state_payload(instrument, extra, error)
        return json_reply(200 if error is None else 422, payload)
    return route


def _field(body, name):
    if name not in body:
        raise RequestError("missing field %r" % name)
    return body[name]


def _connect(instrument, body):
    instrument.connect(_field(body, "resource"), bool(body.get("reset", False)))


def _disconnect(instrument, body):
    instrument.disconnect()


def _reset(instrument, body):
    instrument.reset()


def _cards(instrument, body):
    return {"cards": instrument.find_cards()}


def _input(instrument, body):
    instrument.set_input(_field(body, "channel"), _field(body, "setting"), _field(body, "value"))


def _input_step(instrument, body):
    instrument.step_input_range(_field(body, "channel"), _field(body, "step"))


def _timebase(instrument, body):
    instrument.set_timebase(_field(body, "setting"), _field(body, "value"))


def _timebase_step(instrument, body):
    instrument.step_timebase(_field(body, "direction"))


def _trigger(instrument, body):
    instrument.set_trigger(_field(body, "setting"), _field(body, "value"))


def _acquisition(instrument, body):
    instrument.set_acquisition(_field(body, "setting"), _field(body, "value"))


def _acquire(instrument, body):
    instrument.acquire(_field(body, "mode"))


def _reference_store(instrument, body):
    instrument.store_reference(_field(body, "destination"), _field(body, "source"))


def _reference_show(instrument, body):
    instrument.show_reference(_field(body, "channel"), _field(body, "state"))


def _parse_reference(request):
    """The uploaded CSV file (the body of POST /api/reference/load?channel=NAME), parsed as it
    is read and before the instrument is locked (a long file takes a while, and nobody else
    should wait for it)."""
    channel = channel_code(_field({k: v[0] for k, v in request.query.items()}, "channel"), "channel")
    if request.content_type() not in UPLOAD_TYPES:
        raise RequestError("send the file as %s" % " or ".join(UPLOAD_TYPES), 415)
    limits = request.limits
    length = request.content_length(limits.max_body)
    try:
        return channel, signals.parse_csv(_Bounded(request.environ["wsgi.input"], length), None,
                                          limits.max_rows, limits.max_body)
    except ValueError as exc:
        raise RequestError("CSV file: %s" % exc)


class _Bounded:
    """A body stream read no further than its length."""

    def __init__(self, stream, length):
        self.stream, self.left = stream, length

    def read(self, size):
        data = self.stream.read(min(size, self.left)) if self.left > 0 else b""
        self.left -= len(data)
        return data


def _reference_load(instrument, body, parsed):
    channel, (volts, x_increment, x_origin) = parsed
    return {"loaded": instrument.load_reference(channel, volts, x_increment, x_origin)}


def _test_signal(instrument, body):
    instrument.set_test_signal(_field(body, "channel"), _field(body, "shape"),
                               body.get("amplitude", 1.0), body.get("frequency", 1e6), body.get("offset", 0.0))


def _test_noise(instrument, body):
    instrument.set_noise(_field(body, "volts_rms"))


def _measurements(instrument, body):
    action = _field(body, "action")
    if action == "add":
        instrument.add_measurement(_field(body, "measurement"), _field(body, "channel"))
    elif action == "remove":
        instrument.remove_measurement(_field(body, "id"))
    elif action == "clear":
        instrument.measurements = []
    else:
        raise RequestError("action: add, remove or clear")


def _state(instrument, body, request):
    with instrument.lock:
        payload = state_payload(instrument)
    return json_reply(200, payload)


def _tables(instrument, body, request):
    with instrument.lock:
        try:
            tables = instrument.tables()
        except DriverError as exc:
            return json_reply(422, {"ok": False, "error": exc.as_dict()})
    return json_reply(200, {"ok": True, "tables": tables})


def _waveforms(instrument, body, request):
    width = body.get("width", 1000)
    with instrument.lock:
        parts = waveform_parts(instrument, width)
    return Reply(parts.pop("status"), encode_waveforms(parts).encode())


def waveform_parts(instrument, width):
    """One display refresh: the shown channels reduced to @p width pixel columns, the chosen
    measurements, and whether a single acquisition has finished. The caller holds the lock;
    what this returns holds no buffer a later refresh reuses, so it is encoded after release."""
    if instrument.handle is None:
        raise RequestError("no instrument is connected", 409)
    errors = []
    complete = True
    if instrument.running == "single":
        try:
            complete = instrument.capture_complete()
        except DriverError as exc:
            errors.append(exc.as_dict())
    if not complete:
        return {"status": 200, "complete": False, "running": instrument.running, "errors": errors,
                "warnings": instrument.take_warnings()}
    if instrument.running == "single":
        instrument.running = "stop"
    try:
        frame = instrument.waveforms(width)
        measurements = instrument.read_measurements()
    except DriverError as exc:
        return {"status": 422, "error": exc.as_dict(), "warnings": instrument.take_warnings()}
    errors += frame.pop("errors")
    return {"status": 200, "complete": True, "running": instrument.running, "frame": frame,
            "empty": frame.pop("empty"), "measurements": measurements, "errors": errors,
            "warnings": instrument.take_warnings()}


def encode_waveforms(parts):
    if "error" in parts:
        return json.dumps({"ok": False, "error": parts["error"], "warnings": parts["warnings"]})
    if not parts["complete"]:
        return json.dumps({"ok": True, "complete": False, "running": parts["running"], "errors": parts["errors"],
                           "warnings": parts["warnings"]})
    frame = parts["frame"]
    series = []
    for s in frame["series"]:
        series.append('{"name":%s,"points":%d,"t0":%s,"dt":%s,"min":%s,"max":%s}' % (
            json.dumps(s["name"]), s["points"], _number(s["t0"]), _number(s["dt"]),
            decimate.encode_numbers(s["min"]), decimate.encode_numbers(s["max"])))
    return '{"ok":true,"complete":true,"running":%s,"frame":{"tmin":%s,"tmax":%s,"width":%d,"series":[%s]},' \
           '"empty":%s,"measurements":%s,"errors":%s,"warnings":%s}' % (
               json.dumps(parts["running"]), _number(frame["tmin"]), _number(frame["tmax"]), frame["width"],
               ",".join(series), json.dumps(parts["empty"]), json.dumps(_clean(parts["measurements"]), allow_nan=False),
               json.dumps(parts["errors"]), json.dumps(parts["warnings"]))


def _number(value):
    if value is None or value != value or value in (float("inf"), float("-inf")):
        return "null"
    return repr(float(value))


def _finite_or_none(value):
    return None if value is None or value != value or value in (float("inf"), float("-inf")) else value


def _cursors(instrument, body, request):
    """Volts of a channel at the two cursor times, from the record last displayed."""
    channel = channel_code(_field(body, "channel"), "channel")
    times = []
    for key in ("t1", "t2"):
        value = body.get(key)
        if value is None:
            times.append(None)
            continue
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise RequestError("%s: %r is not a number" % (key, value))
        value = float(value)
        if value != value or value in (float("inf"), float("-inf")):
            raise RequestError("%s: %r is not a finite number" % (key, value))
        times.append(value)
    with instrument.lock:
        v1, v2 = instrument.cursor_values(channel, times)
    return json_reply(200, {"ok": True, "channel": CHANNEL_NAMES[channel], "v1": _finite_or_none(v1),
                            "v2": _finite_or_none(v2)})


def _export_csv(instrument, body, request):
    """The shown waveforms, at full resolution, as the last refresh read them. The records are
    copied under the lock and written after it, so that a long download holds up nobody."""
    wanted = request.query.get("channels", [""])[0]
    names = [n for n in wanted.split(",") if n] or None
    with instrument.lock:
        channels = instrument.export_channels(names)
    chunks = (chunk.encode() for chunk in signals.csv_chunks(channels))
    return Reply(200, chunks, "text/csv; charset=utf-8",
                 [("Content-Disposition", 'attachment; filename="vqscope-waveforms.csv"')], close=True)


ROUTES = {
    ("GET", "/api/state"): _state,
    ("GET", "/api/tables"): _tables,
    ("GET", "/api/export.csv"): _export_csv,
    ("POST", "/api/connect"): _action(_connect),
    ("POST", "/api/disconnect"): _action(_disconnect),
    ("POST", "/api/reset"): _action(_reset),
    ("POST", "/api/cards"): _action(_cards),
    ("POST", "/api/input"): _action(_input),
    ("POST", "/api/input/step"): _action(_input_step),
    ("POST", "/api/timebase"): _action(_timebase),
    ("POST", "/api/timebase/step"): _action(_timebase_step),
    ("POST", "/api/trigger"): _action(_trigger),
    ("POST", "/api/acquisition"): _action(_acquisition),
    ("POST", "/api/acquire"): _action(_acquire),
    ("POST", "/api/reference/store"): _action(_reference_store),
    ("POST", "/api/reference/show"): _action(_reference_show),
    ("POST", "/api/reference/load"): _action(_reference_load, _parse_reference),
    ("POST", "/api/testsignal"): _action(_test_signal),
    ("POST", "/api/testsignal/noise"): _action(_test_noise),
    ("POST", "/api/measurements"): _action(_measurements),
    ("POST", "/api/waveforms"): _waveforms,
    ("POST", "/api/cursors"): _cursors,
}


# Set once, at start, when the panel runs under the trace library (see recording.py).
RECORDING = {}


def make_server(resource=DEFAULT_RESOURCE, host="127.0.0.1", port=0, token=None, extra_hosts=(),
                vendor_dir=None, verbose=False, plot_library=True, limits=None, log=None, session=None,
                where=None):
    """A panel server with @p resource opened (a failure to open is kept for the page to show:
    the user can then connect to another resource). @p session opens instruments: the binding
    (None, in this process) or a client of vqscope-server at @p where."""
    transport.quiet_waitress_logger()
    instrument = Instrument(session, where)
    server = PanelServer((host, port), instrument, token, extra_hosts, vendor_dir, verbose, plot_library,
                         limits, log)
    server.startup_error = None
    if resource:
        try:
            instrument.connect(resource)
        except (DriverError, RequestError) as exc:
            server.startup_error = exc
    return server


def main(argv=None):
    parser = argparse.ArgumentParser(prog="vqscope-panel",
                                     description="A front panel in the browser for a vqscope instrument.")
    parser.add_argument("resource", nargs="?", default=DEFAULT_RESOURCE,
                        help="resource string to open (default: %(default)s, a simulated four-input card)")
    parser.add_argument("--host", help="address to listen on (default 127.0.0.1, this machine only)")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (default: a free one)")
    parser.add_argument("--allow-host", action="append", default=[], metavar="NAME",
                        help="a further host name the browser may use to reach the panel")
    parser.add_argument("--vendor-dir", help="directory holding the plotting library (uPlot.iife.min.js)")
    parser.add_argument("--no-plot-library", action="store_true",
                        help="draw with the page's own renderer even where the plotting library is installed")
    parser.add_argument("--max-connections", type=int, default=transport.Limits().connections,
                        help="open connections at most; further ones are refused (default: %(default)s)")
    parser.add_argument("--verbose", action="store_true",
                        help="log every request (method, path, status; never the token) on standard error")
    parser.add_argument("--record", metavar="TRACE",
                        help="record every call to the I/O library in TRACE (JSON Lines, replayable), "
                             "through the trace library; the page shows that it records")
    parser.add_argument("--server", metavar="HOST:PORT",
                        help="drive the instrument through vqscope-server at HOST:PORT; the server's token is "
                             "taken from VQSCOPE_TOKEN or from --token-file")
    parser.add_argument("--token-file", metavar="FILE", help="file holding the server's token (with --server)")
    parser.add_argument("--trace-library", metavar="DIR",
                        help="directory of the trace library (default: the installation's, or "
                             "VQSCOPE_PANEL_TRACE_DIR)")
    args = parser.parse_args(argv)
    session = None
    if args.server:
        if args.record:
            print("vqscope-panel: --record records this machine's I/O library; through --server the "
                  "instrument's I/O happens on the server's machine", file=sys.stderr)
            return 2
        try:
            session = connect_server(args.server, args.token_file)
        except (OSError, ImportError, ValueError) as exc:
            print("vqscope-panel: cannot reach the instrument server %s: %s" % (args.server, exc), file=sys.stderr)
            return 2
    if args.record:
        try:
            RECORDING["file"] = recording.start(args.record, args.trace_library)
        except recording.RecordingError as exc:
            print("vqscope-panel: cannot record: %s" % exc, file=sys.stderr)
            return 2
    host = args.host if args.host is not None else "127.0.0.1"
    try:
        server = make_server(args.resource, host, args.port, None, args.allow_host, args.vendor_dir, args.verbose,
                             not args.no_plot_library, transport.Limits(connections=max(1, args.max_connections)),
                             session=session, where=args.server)
    except OSError as exc:
        print("vqscope-panel: cannot listen on %s port %d: %s" % (host, args.port, exc), file=sys.stderr)
        return 1
    print(server.url, flush=True)
    if args.server:
        print("vqscope-panel: the instrument is driven through vqscope-server at %s" % args.server, file=sys.stderr,
              flush=True)
    if args.host is not None:
        print("warning: listening on %s as asked: anyone who can reach this address and learns the URL "
              "can drive the instrument" % host, file=sys.stderr, flush=True)
    if server.startup_error is not None:
        print("vqscope-panel: %s could not be opened: %s" % (args.resource, server.startup_error),
              file=sys.stderr, flush=True)
    if not args.no_plot_library and find_vendor_file(VENDOR_FILES["/vendor/uplot.js"][0], args.vendor_dir) is None:
        print("vqscope-panel: the plotting library is not installed; the page uses its built-in renderer",
              file=sys.stderr, flush=True)

    def stop(signum, frame):
        # The loop runs in this thread, and stopping waits for it: stop from another one.
        threading.Thread(target=server.shutdown, name="panel-stop").start()
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    server.serve_forever()
    with server.instrument.lock:
        try:
            server.instrument.disconnect()
        except (DriverError, RequestError) as exc:
            print("vqscope-panel: %s" % exc, file=sys.stderr)
    if session is not None:
        session.close()
    return 0


def connect_server(address, token_file=None):
    """A client of vqscope-server at @p address, with the token of @p token_file (its first line)
    or else of VQSCOPE_TOKEN. OSError (vqscope.ConnectionError among them) when the server cannot
    be reached or refuses the token."""
    import vqscope.remote  # needs Debian's python3-grpcio and the server's interface modules
    if token_file:
        with open(token_file, encoding="utf-8") as f:
            token = f.readline().strip()
    else:
        token = os.environ.get("VQSCOPE_TOKEN", "").strip()
    if not token:
        raise ValueError("no token: give it in VQSCOPE_TOKEN or with --token-file FILE")
    return vqscope.remote.connect(address, token=token)
