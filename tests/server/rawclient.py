"""A small gRPC client of vqscope-server for the server's own tests, built on the generated
modules and index alone: the server is tested against its wire interface, whatever the Python
binding's remote client looks like. A refused call raises grpc.RpcError; a negative driver
status raises Refused from call()."""
import importlib
import os
import struct
import sys

import grpc

REAL64 = 4
CHANNELS = {"INP1": 0, "INP2": 1, "INP3": 2, "INP4": 3, "REF1": 8, "REF2": 9, "REF3": 10, "REF4": 11}
TRIGGER_SOURCES = {"INP1": 10, "INP2": 11, "INP3": 12, "INP4": 13}
CHUNK_POINTS = 131072


class Refused(Exception):
    def __init__(self, status, name):
        super().__init__("%s returned %d" % (name, status))
        self.status = status


def _modules_path():
    path = os.environ.get("VQSCOPE_RPC_PATH")
    if path and path not in sys.path:
        sys.path.insert(0, path)
    return importlib.import_module("vqscope_rpc_index")


def connect(target, token, root_certificates=None):
    return Client(target, token, root_certificates)


class Client:
    def __init__(self, target, token, root_certificates=None):
        self.functions = _modules_path().FUNCTIONS
        options = [("grpc.max_receive_message_length", 16 << 20)]
        if root_certificates is None:
            self._channel = grpc.insecure_channel(target, options)
        else:
            self._channel = grpc.secure_channel(target, grpc.ssl_channel_credentials(root_certificates), options)
        self._session_pb2 = importlib.import_module("vqscope_session_pb2")
        self._session = importlib.import_module("vqscope_session_pb2_grpc").SessionStub(self._channel)
        self._metadata = (("authorization", "Bearer " + token),)
        self._lease = self._session.Lease(self._session_pb2.LeaseRequest(), metadata=self._metadata)
        try:
            self.client = next(self._lease).client
        except grpc.RpcError:
            self._channel.close()
            raise
        self._metadata += (("vqscope-client", self.client),)
        self._stubs = {}

    def _method(self, name):
        if name not in self._stubs:
            module, service, method, _, _, _ = self.functions[name]
            pb2 = importlib.import_module(module + "_pb2")
            stub = getattr(importlib.import_module(module + "_pb2_grpc"), service + "Stub")(self._channel)
            self._stubs[name] = (getattr(stub, method), getattr(pb2, method + "Request"))
        return self._stubs[name]

    def request(self, name, *args, **fields):
        _, make = self._method(name)
        fields.update(zip(self.functions[name][3], args))
        return make(**fields)

    def call_unchecked(self, name, *args, **fields):
        method, _ = self._method(name)
        return method(self.request(name, *args, **fields), metadata=self._metadata)

    def call(self, name, *args, **fields):
        reply = self.call_unchecked(name, *args, **fields)
        if reply.status < 0:
            raise Refused(reply.status, name)
        return reply

    def stream(self, name, *args, **fields):
        method, _ = self._method(name)
        return method(self.request(name, *args, **fields), metadata=self._metadata)

    def send_stream(self, name, messages):
        method, _ = self._method(name)
        return method(messages, metadata=self._metadata)

    def session_call(self, method, request_type, **fields):
        return getattr(self._session, method)(getattr(self._session_pb2, request_type)(**fields),
                                              metadata=self._metadata)

    def Scope(self, resource="SIM VQ7312 VXI", id_query=True, reset=True):  # noqa: N802
        reply = self.call("vqscopeM_initialize", resource, int(id_query), int(reset))
        return Scope(self, reply.handle, resource)

    def attach(self, name):
        reply = self.session_call("Attach", "AttachRequest", name=name)
        return Scope(self, reply.handle, reply.resource)

    def sessions(self):
        reply = self.session_call("List", "ListRequest")
        return ([(e.handle, e.resource, e.simulated) for e in reply.sessions], reply.clients, reply.open_sessions)

    def close(self):
        self._lease.cancel()
        self._channel.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Scope:
    """One session: the few calls the tests make, each a plain RPC."""

    def __init__(self, client, handle, resource):
        self.client, self.handle, self.resource = client, handle, resource

    def call(self, name, *args):
        return self.client.call(name, self.handle, *args)

    @property
    def idn(self):
        return self.call("vqscopeM_idn").buffer

    def trigger_level(self, source):
        return self.call("vqscopeM_single_trigger_level_query", TRIGGER_SOURCES[source]).level

    def preamble(self, channel):
        r = self.call("vqscopeM_read_waveform_preamble", CHANNELS[channel])
        return (r.kind, r.points, r.attribute, r.x_increment, r.x_origin, r.y_increment, r.y_origin)

    def load_waveform(self, channel, volts, x_increment, x_origin=0.0):
        volts = list(volts)
        name = "vqscopeM_load_waveform"

        def messages():
            for at in range(0, max(len(volts), 1), CHUNK_POINTS):
                piece = volts[at:at + CHUNK_POINTS]
                packed = struct.pack("<%dd" % len(piece), *piece)
                if at == 0:
                    yield self.client.request(name, handle=self.handle, channel=CHANNELS[channel], volts=packed,
                                              kind=1, count=len(volts), type=REAL64, x_increment=x_increment,
                                              x_origin=x_origin, y_increment=1.0)
                else:
                    yield self.client.request(name, volts=packed)

        reply = self.client.send_stream(name, messages())
        if reply.status < 0:
            raise Refused(reply.status, name)

    def read_waveform(self, channel, data_type=REAL64):
        chunks = list(self.client.stream("vqscopeM_read_waveform", self.handle, CHANNELS[channel], data_type, True))
        if chunks[0].status < 0:
            raise Refused(chunks[0].status, "vqscopeM_read_waveform")
        volts, times = b"".join(c.volts for c in chunks), b"".join(c.times for c in chunks)
        return (list(struct.unpack("<%dd" % (len(volts) // 8), volts)),
                list(struct.unpack("<%dd" % (len(times) // 8), times)))

    def share(self, name):
        self.client.session_call("Share", "ShareRequest", handle=self.handle, name=name)

    def close(self):
        self.client.call("vqscopeM_close", self.handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
