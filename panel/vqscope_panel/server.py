"""The panel's HTTP server: the page, its static files and a JSON API over one instrument.

Only the user who started the panel can drive the instrument: the server listens on the
loopback address unless told otherwise, every API request must carry the random token of the
printed URL, and a request whose Host header names another host is refused (so a web page in
the same browser cannot reach the API through a name that resolves to this machine)."""
import argparse
import hmac
import http.server
import json
import os
import secrets
import signal
import socket
import sys
import traceback
import urllib.parse

from . import decimate
from .driver import CHANNEL_NAMES, DriverError, Instrument, RequestError
from . import signals

DEFAULT_RESOURCE = "SIM VQ7312 VXI"
TOKEN_HEADER = "X-Vqscope-Token"
MAX_BODY = 256 << 20  # a CSV file of a long record is the largest body the page sends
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


class PanelServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, instrument, token=None, extra_hosts=(), vendor_dir=None, verbose=False,
                 plot_library=True):
        if ":" in address[0]:
            self.address_family = socket.AF_INET6
        super().__init__(address, PanelHandler)
        self.instrument = instrument
        self.token = token or secrets.token_urlsafe(24)
        self.vendor_dir = vendor_dir
        self.plot_library = plot_library
        self.verbose = verbose
        host = address[0]
        port = self.server_address[1]
        self.port = port
        names = set(LOOPBACK_NAMES) | {_url_host(h) for h in extra_hosts}
        if host in WILDCARDS:
            names |= {socket.gethostname(), socket.getfqdn()}
        else:
            names.add(_url_host(host))
        self.allowed_hosts = {"%s:%d" % (n.lower(), port) for n in names if n}
        if port == 80:
            self.allowed_hosts |= {n.lower() for n in names if n}
        self.url_host = socket.gethostname() if host in WILDCARDS else _url_host(host)

    @property
    def url(self):
        return "http://%s:%d/?token=%s" % (self.url_host, self.port, self.token)


class PanelHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # a reply is headers then body: send each at once
    server_version = "vqscope-panel"
    sys_version = ""

    # ---- plumbing ----
    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def _headers(self, status, content_type, length=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Referrer-Policy", "no-referrer")
        self.send_header("X-Frame-Options", "DENY")
        self.send_header("Content-Security-Policy",
                         "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
                         "frame-ancestors 'none'")

    def _send(self, status, body, content_type):
        data = body.encode() if isinstance(body, str) else body
        self._headers(status, content_type, len(data))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def _json(self, status, payload):
        self._send(status, json.dumps(_clean(payload), allow_nan=False, default=_jsonable), "application/json")

    def _refuse(self, status, message):
        self._json(status, {"ok": False, "error": {"function": None, "status": None, "message": message}})

    def _host_ok(self):
        host = (self.headers.get("Host") or "").strip().lower()
        return host in self.server.allowed_hosts

    def _token_ok(self, query):
        given = self.headers.get(TOKEN_HEADER)
        if given is None and self.command == "GET":
            given = (query.get("token") or [None])[0]
        return given is not None and hmac.compare_digest(given.encode(), self.server.token.encode())

    def _body(self):
        kind = (self.headers.get("Content-Type") or "").split(";")[0].strip().lower()
        if kind != "application/json":
            raise RequestError("send the request as application/json", 415)
        try:
            length = int(self.headers.get("Content-Length") or 0)
        except ValueError:
            raise RequestError("bad Content-Length")
        if length > MAX_BODY:
            raise RequestError("request larger than %d bytes" % MAX_BODY, 413)
        data = self.rfile.read(length) if length else b"{}"
        try:
            body = json.loads(data.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            raise RequestError("the request is not valid JSON")
        if not isinstance(body, dict):
            raise RequestError("the request must be a JSON object")
        return body

    # ---- dispatch ----
    def do_GET(self):
        self._dispatch()

    def do_HEAD(self):
        self._dispatch()

    def do_POST(self):
        self._dispatch()

    def _dispatch(self):
        if not self._host_ok():
            # Checked before anything else, static files included.
            self._refuse(403, "this panel answers only requests addressed to it by its own host name")
            return
        parsed = urllib.parse.urlsplit(self.path)
        path = parsed.path
        query = urllib.parse.parse_qs(parsed.query)
        if not path.startswith("/api/"):
            if self.command == "POST":
                self._refuse(405, "static files are read with GET")
            else:
                self._static(path)
            return
        if not self._token_ok(query):
            self._refuse(403, "missing or wrong token: open the URL that vqscope-panel printed")
            return
        route = ROUTES.get((self.command if self.command != "HEAD" else "GET", path))
        if route is None:
            self._refuse(404, "no such API request: %s %s" % (self.command, path))
            return
        instrument = self.server.instrument
        try:
            body = self._body() if self.command == "POST" else {}
            if getattr(route, "takes_lock", False):
                route(self, instrument, body, query)
                return
            with instrument.lock:
                instrument.take_warnings()
                try:
                    route(self, instrument, body, query)
                finally:
                    instrument.take_warnings()
        except RequestError as exc:
            self._json(exc.http_status, {"ok": False, "error": exc.as_dict()})
        except (BrokenPipeError, ConnectionResetError):
            pass
        except Exception as exc:  # a fault of the panel itself: say so rather than hang up
            traceback.print_exc()
            self._json(500, {"ok": False, "error": {"function": None, "status": None,
                                                    "message": "internal error of the panel: %r" % exc}})

    def _static(self, path):
        if STATIC_FILES.get(path, ("",))[0] == "index.html":
            self._send(200, self._page(), STATIC_FILES[path][1])
            return
        if path in STATIC_FILES:
            name, kind = STATIC_FILES[path]
            full = os.path.join(STATIC_DIR, name)
        elif path in VENDOR_FILES and self.server.plot_library:
            name, kind = VENDOR_FILES[path]
            full = find_vendor_file(name, self.server.vendor_dir)
        else:
            full = None
        if full is None or not os.path.isfile(full):
            self._send(404, "not found\n", "text/plain; charset=utf-8")
            return
        with open(full, "rb") as f:
            self._send(200, f.read(), kind)

    def _page(self):
        """The page, with the plotting library's tags only where the library is installed (the
        page's own renderer takes over without them)."""
        with open(os.path.join(STATIC_DIR, "index.html"), encoding="utf-8") as f:
            page = f.read()
        present = self.server.plot_library and find_vendor_file(VENDOR_FILES["/vendor/uplot.js"][0],
                                                                self.server.vendor_dir) is not None
        page = page.replace("<!--plot-library-style-->",
                            '<link rel="stylesheet" href="vendor/uplot.css">' if present else "")
        return page.replace("<!--plot-library-script-->", '<script src="vendor/uplot.js"></script>' if present else "")

    # ---- replies ----
    def reply_state(self, instrument, extra=None, error=None):
        """The reply of an action: the fresh state, the warnings of the call, and the driver's
        error if it failed (HTTP 422: the driver refused the request)."""
        warnings = instrument.take_warnings()
        state = instrument.state()
        warnings += instrument.take_warnings()
        payload = {"ok": error is None, "state": state, "warnings": warnings}
        if error is not None:
            payload["error"] = error.as_dict()
        if extra:
            payload.update(extra)
        self._json(200 if error is None else 422, payload)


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


def _action(function):
    """An API request that changes the instrument and answers with its state."""
    def handler(request, instrument, body, query):
        try:
            extra = function(instrument, body)
        except DriverError as exc:
            request.reply_state(instrument, error=exc)
            return
        request.reply_state(instrument, extra)
    return handler


def _field(body, name):
    if name not in body:
        raise RequestError("missing field %r" % name)
    return body[name]


@_action
def _connect(instrument, body):
    instrument.connect(_field(body, "resource"), bool(body.get("reset", False)))


@_action
def _disconnect(instrument, body):
    instrument.disconnect()


@_action
def _reset(instrument, body):
    instrument.reset()


@_action
def _cards(instrument, body):
    return {"cards": instrument.find_cards()}


@_action
def _input(instrument, body):
    instrument.set_input(_field(body, "channel"), _field(body, "setting"), _field(body, "value"))


@_action
def _input_step(instrument, body):
    instrument.step_input_range(_field(body, "channel"), _field(body, "step"))


@_action
def _timebase(instrument, body):
    instrument.set_timebase(_field(body, "setting"), _field(body, "value"))


@_action
def _timebase_step(instrument, body):
    instrument.step_timebase(_field(body, "direction"))


@_action
def _trigger(instrument, body):
    instrument.set_trigger(_field(body, "setting"), _field(body, "value"))


@_action
def _acquisition(instrument, body):
    instrument.set_acquisition(_field(body, "setting"), _field(body, "value"))


@_action
def _acquire(instrument, body):
    instrument.acquire(_field(body, "mode"))


@_action
def _reference_store(instrument, body):
    instrument.store_reference(_field(body, "destination"), _field(body, "source"))


@_action
def _reference_show(instrument, body):
    instrument.show_reference(_field(body, "channel"), _field(body, "state"))


@_action
def _reference_load(instrument, body):
    return {"loaded": instrument.load_reference(_field(body, "channel"), _field(body, "csv"))}


@_action
def _test_signal(instrument, body):
    instrument.set_test_signal(_field(body, "channel"), _field(body, "shape"),
                               body.get("amplitude", 1.0), body.get("frequency", 1e6), body.get("offset", 0.0))


@_action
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


def _state(request, instrument, body, query):
    request.reply_state(instrument)


def _tables(request, instrument, body, query):
    try:
        tables = instrument.tables()
    except DriverError as exc:
        request._json(422, {"ok": False, "error": exc.as_dict()})
        return
    request._json(200, {"ok": True, "tables": tables})


def _waveforms(request, instrument, body, query):
    code, text = waveform_reply(instrument, body.get("width", 1000))
    request._send(code, text, "application/json")


def waveform_reply(instrument, width):
    """One display refresh: the shown channels reduced to @p width pixel columns, the chosen
    measurements, and whether a single acquisition has finished. Returns (HTTP status, JSON
    text); the caller holds the instrument's lock."""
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
        return 200, json.dumps({"ok": True, "complete": False, "running": instrument.running,
                                "errors": errors, "warnings": instrument.take_warnings()})
    if instrument.running == "single":
        instrument.running = "stop"
    try:
        frame = instrument.waveforms(width)
        measurements = instrument.read_measurements()
    except DriverError as exc:
        return 422, json.dumps({"ok": False, "error": exc.as_dict(), "warnings": instrument.take_warnings()})
    errors += frame.pop("errors")
    series = []
    for s in frame["series"]:
        series.append('{"name":%s,"points":%d,"t0":%s,"dt":%s,"min":%s,"max":%s}' % (
            json.dumps(s["name"]), s["points"], _number(s["t0"]), _number(s["dt"]),
            decimate.encode_numbers(s["min"]), decimate.encode_numbers(s["max"])))
    text = '{"ok":true,"complete":true,"running":%s,"frame":{"tmin":%s,"tmax":%s,"width":%d,"series":[%s]},' \
           '"measurements":%s,"errors":%s,"warnings":%s}' % (
               json.dumps(instrument.running), _number(frame["tmin"]), _number(frame["tmax"]), frame["width"],
               ",".join(series), json.dumps(_clean(measurements), allow_nan=False),
               json.dumps(errors), json.dumps(instrument.take_warnings()))
    return 200, text


def _number(value):
    if value is None or value != value or value in (float("inf"), float("-inf")):
        return "null"
    return repr(float(value))


def _cursors(request, instrument, body, query):
    """Volts of a channel at the two cursor times, from the record last displayed."""
    name = _field(body, "channel")
    if name not in CHANNEL_NAMES:
        raise RequestError("channel: one of %s" % ", ".join(CHANNEL_NAMES))
    times = []
    for key in ("t1", "t2"):
        value = body.get(key)
        try:
            times.append(None if value is None else float(value))
        except (TypeError, ValueError):
            raise RequestError("%s: %r is not a number" % (key, value))
    v1, v2 = instrument.cursor_values(CHANNEL_NAMES.index(name), times)
    request._json(200, {"ok": True, "channel": name, "v1": _finite_or_none(v1), "v2": _finite_or_none(v2)})


def _finite_or_none(value):
    return None if value is None or value != value or value in (float("inf"), float("-inf")) else value


def _export_csv(request, instrument, body, query):
    """The shown waveforms, at full resolution, as the last refresh read them."""
    wanted = query.get("channels", [""])[0]
    names = [n for n in wanted.split(",") if n] or None
    with instrument.lock:
        channels = instrument.export_channels(names)
    request._headers(200, "text/csv; charset=utf-8")
    request.send_header("Content-Disposition", 'attachment; filename="vqscope-waveforms.csv"')
    request.send_header("Connection", "close")
    request.end_headers()
    request.close_connection = True
    if request.command == "HEAD":
        return
    for chunk in signals.csv_chunks(channels):
        request.wfile.write(chunk.encode())


_export_csv.takes_lock = True  # writes a copy, so that a long download does not hold the instrument

ROUTES = {
    ("GET", "/api/state"): _state,
    ("GET", "/api/tables"): _tables,
    ("GET", "/api/export.csv"): _export_csv,
    ("POST", "/api/connect"): _connect,
    ("POST", "/api/disconnect"): _disconnect,
    ("POST", "/api/reset"): _reset,
    ("POST", "/api/cards"): _cards,
    ("POST", "/api/input"): _input,
    ("POST", "/api/input/step"): _input_step,
    ("POST", "/api/timebase"): _timebase,
    ("POST", "/api/timebase/step"): _timebase_step,
    ("POST", "/api/trigger"): _trigger,
    ("POST", "/api/acquisition"): _acquisition,
    ("POST", "/api/acquire"): _acquire,
    ("POST", "/api/reference/store"): _reference_store,
    ("POST", "/api/reference/show"): _reference_show,
    ("POST", "/api/reference/load"): _reference_load,
    ("POST", "/api/testsignal"): _test_signal,
    ("POST", "/api/measurements"): _measurements,
    ("POST", "/api/waveforms"): _waveforms,
    ("POST", "/api/cursors"): _cursors,
}


def make_server(resource=DEFAULT_RESOURCE, host="127.0.0.1", port=0, token=None, extra_hosts=(),
                vendor_dir=None, verbose=False, plot_library=True):
    """A panel server with @p resource opened (a failure to open is kept for the page to show:
    the user can then connect to another resource)."""
    instrument = Instrument()
    server = PanelServer((host, port), instrument, token, extra_hosts, vendor_dir, verbose, plot_library)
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
    parser.add_argument("--verbose", action="store_true", help="log every request on standard error")
    args = parser.parse_args(argv)
    host = args.host if args.host is not None else "127.0.0.1"
    try:
        server = make_server(args.resource, host, args.port, None, args.allow_host, args.vendor_dir, args.verbose,
                             not args.no_plot_library)
    except OSError as exc:
        print("vqscope-panel: cannot listen on %s port %d: %s" % (host, args.port, exc), file=sys.stderr)
        return 1
    print(server.url, flush=True)
    if args.host is not None:
        print("warning: listening on %s as asked: anyone who can reach this address and learns the URL "
              "can drive the instrument" % host, file=sys.stderr, flush=True)
    if server.startup_error is not None:
        print("vqscope-panel: %s could not be opened: %s" % (args.resource, server.startup_error),
              file=sys.stderr, flush=True)
    if not args.no_plot_library and find_vendor_file(VENDOR_FILES["/vendor/uplot.js"][0], args.vendor_dir) is None:
        print("vqscope-panel: the plotting library is not installed; the page uses its own renderer",
              file=sys.stderr, flush=True)

    def stop(signum, frame):
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, stop)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        with server.instrument.lock:
            try:
                server.instrument.disconnect()
            except DriverError as exc:
                print("vqscope-panel: %s" % exc, file=sys.stderr)
    return 0
