"""Instruments on other hosts, through vqscope-server.

    import vqscope.remote
    with vqscope.remote.connect("127.0.0.1:50051", token="...") as client:
        with client.Scope("SIM VQ7312 VXI") as scope:     # the same API as vqscope.Scope
            print(scope.idn)
        client.call("vqscopeM_channel_int_to_string", 8)   # any driver function by name

``connect`` takes the token from ``VQSCOPE_TOKEN`` when none is given, and TLS root
certificates (PEM bytes) for a server started with a certificate. A negative status raises
``vqscope.Error`` as in-process; a refused call (wrong token, a session of another client,
an argument the server cannot pass on) raises ``grpc.RpcError``.

The interface modules are generated at build time (``server/python`` in the build tree); set
``VQSCOPE_RPC_PATH`` to that directory when it is not found on its own.
"""
import array
import glob
import importlib
import os
import sys

import grpc

from ._core import Error
from .scope import INT16, REAL32, REAL64, TRIGGER_SOURCES, _channel as _channel_index

try:  # numpy is optional, as for vqscope.Scope
    import numpy
except ImportError:  # pragma: no cover - exercised where numpy is missing
    numpy = None

CHUNK_POINTS = 131072  # doubles per streamed message (1 MiB), as the server sends them
_DOUBLE = "<d"  # streamed doubles: bytes of packed little-endian doubles


def _rpc_path():
    setting = os.environ.get("VQSCOPE_RPC_PATH")
    if setting:
        return setting
    here = os.path.dirname(os.path.abspath(__file__))
    found = sorted(glob.glob(os.path.join(here, "..", "..", "build*", "server", "python", "vqscope_rpc_index.py")))
    if found:
        return os.path.dirname(found[0])
    return os.path.join(here, "_rpc")


def _modules():
    path = _rpc_path()
    if path not in sys.path:
        sys.path.insert(0, path)
    try:
        index = importlib.import_module("vqscope_rpc_index")
    except ImportError as exc:
        raise ImportError("the generated interface modules were not found (set VQSCOPE_RPC_PATH to the "
                          "build tree's server/python directory)") from exc
    return index


_KEEPALIVE = [("grpc.keepalive_time_ms", 10000), ("grpc.keepalive_timeout_ms", 5000),
              ("grpc.keepalive_permit_without_calls", 1), ("grpc.max_receive_message_length", 16 << 20)]


def connect(target, token=None, root_certificates=None):
    """A connection to vqscope-server at ``target`` ("host:port")."""
    token = token if token is not None else os.environ.get("VQSCOPE_TOKEN", "")
    return Client(target, token, root_certificates)


class Client:
    """One connection: its sessions stay open while it lives and close when it goes away."""

    def __init__(self, target, token, root_certificates=None):
        index = _modules()
        self.functions = index.FUNCTIONS
        if root_certificates is not None:
            self._channel = grpc.secure_channel(target, grpc.ssl_channel_credentials(root_certificates), _KEEPALIVE)
        else:
            self._channel = grpc.insecure_channel(target, _KEEPALIVE)
        self._stubs = {}
        self._requests = {}
        session_pb2 = importlib.import_module("vqscope_session_pb2")
        self._session_pb2 = session_pb2
        self._session = importlib.import_module("vqscope_session_pb2_grpc").SessionStub(self._channel)
        self._metadata = (("authorization", "Bearer " + token),)
        # The lease names this client; the server ends its sessions when the stream ends.
        self._lease = self._session.Lease(session_pb2.LeaseRequest(), metadata=self._metadata)
        try:
            self.client = next(self._lease).client
        except grpc.RpcError:
            self._channel.close()
            raise
        self._metadata += (("vqscope-client", self.client),)

    # ---- plumbing ----
    def _method(self, name):
        if name not in self._stubs:
            module, service, method, request, response, streaming = self.functions[name]
            pb2 = importlib.import_module(module + "_pb2")
            stub = getattr(importlib.import_module(module + "_pb2_grpc"), service + "Stub")(self._channel)
            self._stubs[name] = getattr(stub, method)
            self._requests[name] = getattr(pb2, method + "Request")
        return self._stubs[name], self._requests[name]

    def request(self, name, *args, **fields):
        """The request message of ``name`` from positional arguments (in the header's order of
        the inputs) and keyword arguments."""
        _, make = self._method(name)
        names = self.functions[name][3]
        if len(args) > len(names):
            raise TypeError("%s takes %d inputs" % (name, len(names)))
        fields.update(zip(names, args))
        return make(**fields)

    def call_unchecked(self, name, *args, **fields):
        """Calls a unary function; returns its response whatever the status."""
        method, _ = self._method(name)
        return method(self.request(name, *args, **fields), metadata=self._metadata)

    def call(self, name, *args, **fields):
        """Calls a driver function by its C name; raises vqscope.Error for a negative status,
        else returns the response (status and outputs under the header's names)."""
        response = self.call_unchecked(name, *args, **fields)
        if response.status < 0:
            raise Error(response.status, name)
        return response

    def stream(self, name, *args, **fields):
        method, _ = self._method(name)
        return method(self.request(name, *args, **fields), metadata=self._metadata)

    def send_stream(self, name, messages):
        method, _ = self._method(name)
        return method(messages, metadata=self._metadata)

    # ---- sessions ----
    def Scope(self, resource="SIM VQ7312 VXI", id_query=True, reset=True):  # noqa: N802 - as vqscope.Scope
        """Opens ``resource`` on the server: an object with the API of vqscope.Scope."""
        return RemoteScope(self, resource, id_query, reset)

    def attach(self, name):
        """A session of this client on the instrument another client shared as ``name``."""
        reply = self._session.Attach(self._session_pb2.AttachRequest(name=name), metadata=self._metadata)
        return RemoteScope(self, reply.resource, handle=reply.handle)

    def sessions(self):
        """(this client's sessions as (handle, resource, simulated), clients, sessions of all)."""
        reply = self._session.List(self._session_pb2.ListRequest(), metadata=self._metadata)
        return ([(s.handle, s.resource, s.simulated) for s in reply.sessions], reply.clients, reply.open_sessions)

    def close(self):
        if self._channel is not None:
            self._lease.cancel()
            self._channel.close()
            self._channel = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _doubles(count):
    if numpy is not None:
        return numpy.empty(count, dtype=numpy.float64)
    return array.array("d", bytes(8 * count))


class RemoteChannel:
    """Vertical settings of one input channel, as vqscope.Channel."""

    def __init__(self, scope, index):
        self._scope = scope
        self.index = index

    def _get(self, name):
        return self._scope._get(name, self.index)

    def _set(self, name, value):
        self._scope._call(name, self.index, value)

    enabled = property(lambda self: bool(self._get("vqscopeM_channel_query")),
                       lambda self, state: self._set("vqscopeM_channel_enable", 1 if state else 0))
    range = property(lambda self: self._get("vqscopeM_single_input_range_query"),
                     lambda self, volts: self._set("vqscopeM_single_input_range", float(volts)),
                     doc="Full-scale range in volts peak to peak.")
    offset = property(lambda self: self._get("vqscopeM_single_input_offset_query"),
                      lambda self, volts: self._set("vqscopeM_single_input_offset", float(volts)))
    coupling = property(lambda self: self._get("vqscopeM_single_input_coupling_query"),
                        lambda self, code: self._set("vqscopeM_single_input_coupling", int(code)))
    impedance = property(lambda self: self._get("vqscopeM_single_input_impedance_query"),
                         lambda self, ohms: self._set("vqscopeM_single_input_impedance", float(ohms)))

    def step_range(self, step):
        self._set("vqscopeM_input_range_increment", int(step))
        return self.range


def _setting(query, setter, convert=int, doc=None):
    return property(lambda self: self._get(query), lambda self, v: self._call(setter, convert(v)), doc=doc)


class RemoteScope:
    """An instrument opened on a server; the API of vqscope.Scope, plus ``share``."""

    def __init__(self, client, resource="SIM VQ7312 VXI", id_query=True, reset=True, handle=None):
        self._client = client
        self.resource = resource
        if handle is None:
            reply = client.call("vqscopeM_initialize", resource, 1 if id_query else 0, 1 if reset else 0)
            handle, self.simulated = reply.handle, reply.status == 1
        else:
            self.simulated = any(h == handle and sim for h, _, sim in client.sessions()[0])
        self.handle = handle
        self._open = True

    def _call(self, name, *args):
        return self._client.call(name, self.handle, *args)

    def _get(self, name, *leading):
        """The one output of a query."""
        reply = self._call(name, *leading)
        return getattr(reply, self._client.functions[name][4][1])

    def call(self, name, *args, **fields):
        """Any driver function on this session, by C name, without its handle argument."""
        return self._client.call(name, self.handle, *args, **fields)

    def share(self, name):
        """Lets other clients attach to this instrument under ``name``."""
        pb2 = self._client._session_pb2
        self._client._session.Share(pb2.ShareRequest(handle=self.handle, name=name), metadata=self._client._metadata)

    def close(self):
        if self._open:
            self._open = False
            self._call("vqscopeM_close")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- identity ----
    idn = property(lambda self: self._get("vqscopeM_idn"))
    model = property(lambda self: self._get("vqscopeM_model"))
    inputs = property(lambda self: self._get("vqscopeM_num_of_chan"))
    driver_revision = property(lambda self: self._get("vqscopeM_driver_rev"))

    def reset(self):
        self._call("vqscopeM_reset")

    def channel(self, index):
        return RemoteChannel(self, _channel_index(index))

    # ---- timebase ----
    points = _setting("vqscopeM_single_horizontal_points_query", "vqscopeM_single_horizontal_points")
    time_span = _setting("vqscopeM_single_horizontal_time_query", "vqscopeM_single_horizontal_time", float)
    offset_time = _setting("vqscopeM_single_horizontal_offset_time_query", "vqscopeM_single_horizontal_offset_time",
                           float)
    sample_rate = property(lambda self: self._get("vqscopeM_horizontal_sample_rate_query"))

    def step_timebase(self, step):
        reply = self._call("vqscopeM_horizontal_range_increment", int(step), self.points)
        return reply.virtual_points, reply.flags

    # ---- trigger ----
    @property
    def trigger_source(self):
        return TRIGGER_SOURCES[self._get("vqscopeM_single_trigger_source_query")]

    @trigger_source.setter
    def trigger_source(self, source):
        code = TRIGGER_SOURCES.index(source) if isinstance(source, str) else int(source)
        self._call("vqscopeM_single_trigger_source", code)

    def _source_code(self, source):
        if source is None:
            return TRIGGER_SOURCES.index(self.trigger_source)
        return TRIGGER_SOURCES.index(source) if isinstance(source, str) else int(source)

    def trigger_level(self, source=None):
        return self._get("vqscopeM_single_trigger_level_query", self._source_code(source))

    def set_trigger_level(self, level, source=None):
        self._call("vqscopeM_single_trigger_level", self._source_code(source), float(level))

    trigger_slope = _setting("vqscopeM_single_trigger_slope_query", "vqscopeM_single_trigger_slope")

    # ---- acquisition ----
    acquisition_type = _setting("vqscopeM_single_acquisition_type_query", "vqscopeM_single_acquisition_type")
    acquisition_count = _setting("vqscopeM_single_acquisition_count_query", "vqscopeM_single_acquisition_count")
    sweep_mode = _setting("vqscopeM_single_trigger_mode_query", "vqscopeM_single_trigger_mode",
                          doc="Trigger sweep mode code.")

    @property
    def continuous(self):
        return bool(self._get("vqscopeM_single_acquisition_continuous_query"))

    @continuous.setter
    def continuous(self, state):
        self._call("vqscopeM_single_acquisition_continuous", 1 if state else 0)

    def run(self):
        self._call("vqscopeM_initiate")

    def stop(self):
        self._call("vqscopeM_abort")

    # ---- waveforms ----
    def preamble(self, channel):
        """(kind, points, attribute, x_increment, x_origin, y_increment, y_origin) of a channel."""
        r = self._call("vqscopeM_read_waveform_preamble", _channel_index(channel))
        return (r.kind, r.points, r.attribute, r.x_increment, r.x_origin, r.y_increment, r.y_origin)

    def _read(self, channel, data_type, with_times, place):
        """Streams a record; @p place(points) gives the arrays to fill (volts, times or None)."""
        name = "vqscopeM_read_waveform"
        stream = self._client.stream(name, self.handle, _channel_index(channel), int(data_type), with_times)
        volts = times = None
        at = 0
        for chunk in stream:
            if volts is None:
                if chunk.status < 0:
                    stream.cancel()
                    raise Error(chunk.status, name)
                volts, times = place(chunk.points)
            n = len(chunk.volts) // 8
            _put(volts, at, chunk.volts)
            if times is not None:
                _put(times, at, chunk.times)
            at += n
        return at

    def read_waveform(self, channel, data_type=INT16):
        """Volts and times of a channel's record, as numpy arrays (array('d') without numpy)."""
        out = []

        def place(points):
            out.extend((_doubles(points), _doubles(points)))
            return out
        self._read(channel, data_type, True, place)
        return out[0], out[1]

    def fetch_into(self, channel, volts, times=None, data_type=INT16):
        """Reads a channel's record into preallocated arrays (at least the record's point count
        long; times may be None). Returns the number of points."""
        points = self.preamble(channel)[1]
        if len(volts) < points or (times is not None and len(times) < points):
            raise ValueError("arrays shorter than the record (%d points)" % points)

        def place(n):
            if n > len(volts) or (times is not None and n > len(times)):
                raise ValueError("arrays shorter than the record (%d points)" % n)
            return volts, times
        return self._read(channel, data_type, times is not None, place)

    def load_waveform(self, channel, volts, x_increment, x_origin=0.0, y_increment=None, y_origin=0.0,
                      data_type=REAL64, kind=1, attribute=1):
        """Loads volts (any sequence of numbers) into a channel, e.g. a reference channel."""
        if numpy is not None and not isinstance(volts, array.array):
            values = numpy.ascontiguousarray(volts, dtype=numpy.dtype(_DOUBLE))
            peak = float(numpy.max(numpy.abs(values))) if len(values) else 1.0
        else:
            values = array.array("d", volts)
            peak = max(map(abs, values), default=1.0)
            if sys.byteorder != "little":  # pragma: no cover - the wire order is little-endian
                values.byteswap()
        packed = values.tobytes()
        if y_increment is None:
            y_increment = 1.0 if data_type >= REAL32 else (peak or 1.0) / 100.0
        name = "vqscopeM_load_waveform"
        head = dict(handle=self.handle, channel=_channel_index(channel), kind=int(kind), count=len(values),
                    attribute=int(attribute), type=int(data_type), x_increment=float(x_increment),
                    x_origin=float(x_origin), y_increment=float(y_increment), y_origin=float(y_origin))
        client = self._client

        step = 8 * CHUNK_POINTS

        def messages():
            yield client.request(name, volts=packed[:step], **head)
            for at in range(step, len(packed), step):
                yield client.request(name, volts=packed[at:at + step])
        reply = client.send_stream(name, messages())
        if reply.status < 0:
            raise Error(reply.status, name)

    def reference_enabled(self, channel):
        return bool(self._get("vqscopeM_reference_query", _channel_index(channel)))

    def show_reference(self, channel, state=True):
        self._call("vqscopeM_reference_enable", _channel_index(channel), 1 if state else 0)

    def store_reference(self, destination, source):
        self._call("vqscopeM_store_reference_waveform", _channel_index(destination), _channel_index(source))


def _put(target, at, packed):
    """Writes streamed doubles (bytes) into target[at:]: a numpy array (any layout) or any
    buffer of doubles such as array('d')."""
    if not packed:
        return
    if numpy is not None and isinstance(target, numpy.ndarray):
        part = numpy.frombuffer(packed, dtype=_DOUBLE)
        target[at:at + len(part)] = part
        return
    part = array.array("d", packed)
    if sys.byteorder != "little":  # pragma: no cover - the wire order is little-endian
        part.byteswap()
    target[at:at + len(part)] = part
