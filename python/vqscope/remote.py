"""Instruments on other hosts, through vqscope-server: the same :class:`vqscope.Scope`, over a
gRPC transport.

    import vqscope.remote
    with vqscope.remote.connect("127.0.0.1:50051", token="...") as client:
        with client.Scope("SIM VQ7312 VXI") as scope:     # a vqscope.Scope
            print(scope.idn, scope.timebase.points)
        client.call("vqscopeM_channel_int_to_string", 8)   # any function by name: its outputs

``connect`` takes the token from ``VQSCOPE_TOKEN`` when none is given, and TLS root
certificates (PEM bytes) for a server started with a certificate. Connected to a server on this
host's unix socket (``connect("unix:/run/vqscope/server.sock")``), sized reads take the record
through a memory file the server hands over rather than a stream of chunks. Statuses raise and warn as
in-process (:class:`vqscope.Error`, :class:`vqscope.DriverWarning`); a refused token, an
unreachable server or one that went away raise :class:`vqscope.ConnectionError`.

The interface modules are generated at build time. They are found as the installed
subpackage ``vqscope._rpc``, else in the directory ``VQSCOPE_RPC_PATH`` names (the build tree's
``server/python``), else in a build tree beside this source tree.
"""
from __future__ import annotations

import array
import ctypes
import glob
import importlib
import mmap
import os
import socket
import sys
import threading
from types import ModuleType
from typing import Any, Callable, Dict, Iterator, List, Optional, Tuple

import grpc  # type: ignore[import]  # Debian's python3-grpcio ships no type information

from . import _core, _surface
from ._core import ConnectionError, Error
from ._api import SIGNATURES
from ._transport import _INTEGERS, Transport, _outside, buffer_of, limits
from . import scope as _scope
from .scope import Scope

CHUNK_POINTS = 131072  # doubles per streamed message (1 MiB), as the server sends them
_CHUNK_BYTES = 8 * CHUNK_POINTS
_CONNECTION_CODES = {grpc.StatusCode.UNAUTHENTICATED, grpc.StatusCode.PERMISSION_DENIED,
                     grpc.StatusCode.UNAVAILABLE, grpc.StatusCode.CANCELLED, grpc.StatusCode.DEADLINE_EXCEEDED}
_KEEPALIVE = [("grpc.keepalive_time_ms", 10000), ("grpc.keepalive_timeout_ms", 5000),
              ("grpc.keepalive_permit_without_calls", 1), ("grpc.max_receive_message_length", 16 << 20)]


def _import(name: str) -> ModuleType:
    """A generated module: from the installed vqscope._rpc first, else by its own name from
    the path set up by _modules."""
    try:
        return importlib.import_module("vqscope._rpc." + name)
    except ImportError:
        return importlib.import_module(name)


def _rpc_path() -> Optional[str]:
    setting = os.environ.get("VQSCOPE_RPC_PATH")
    if setting:
        return setting
    here = os.path.dirname(os.path.abspath(__file__))
    found = sorted(glob.glob(os.path.join(here, "..", "..", "build*", "server", "python", "vqscope_rpc_index.py")))
    return os.path.dirname(found[0]) if found else None


def _modules() -> ModuleType:
    try:
        return importlib.import_module("vqscope._rpc.vqscope_rpc_index")
    except ImportError:
        pass
    path = _rpc_path()
    if path and path not in sys.path:
        sys.path.insert(0, path)
    try:
        return importlib.import_module("vqscope_rpc_index")
    except ImportError as exc:
        raise ImportError("the generated interface modules were not found (install them as vqscope._rpc, or "
                          "set VQSCOPE_RPC_PATH to the build tree's server/python directory)") from exc


def _refused(function: str, error: grpc.RpcError) -> Exception:
    """The exception for a call the server refused or could not take: ConnectionError for the
    connection and its token, ValueError for an argument it could not pass on, Error else."""
    code = error.code() if hasattr(error, "code") else None
    details = error.details() if hasattr(error, "details") else str(error)
    if code in _CONNECTION_CODES:
        return ConnectionError(function, "%s (%s)" % (details, code.name if code else "no status"))
    if code == grpc.StatusCode.INVALID_ARGUMENT or code == grpc.StatusCode.OUT_OF_RANGE:
        return ValueError("%s: %s" % (function, details))
    return Error(_core.ERROR_OPEN, function, text="%s (%s)" % (details, code.name if code else "no status"))


def _put(target: Any, at: int, packed: bytes, element: str = "double") -> int:
    """Writes streamed bytes into target from element ``at``; returns the elements written."""
    if not packed:
        return 0
    address, length, _keeper = buffer_of(target, element, "array", True)
    size = 1 if element == "void" else 8
    count = len(packed) // size
    if at + count > length:
        raise ValueError("the server sent more than the array holds")
    ctypes.memmove(address + at * size, packed, len(packed))
    return count


def _bytes_of(value: Any, element: str) -> bytes:
    address, length, keeper = buffer_of(value, element, "array", False)
    size = 1 if element == "void" else 8
    return ctypes.string_at(address, length * size) if keeper is not None else b""


class _RemoteFunctions(Dict[str, Callable[..., Any]]):
    def __init__(self, transport: "RemoteTransport"):
        super().__init__()
        self._transport = transport

    def __missing__(self, name: str) -> Callable[..., Any]:
        made = self._transport._make(name)
        self[name] = made
        return made


class RemoteTransport(Transport):
    """The functions of the headers as the server's RPCs: a request of the inputs, a response
    of the status and the outputs, records streamed in 1 MiB chunks."""

    def __init__(self, channel: grpc.Channel, metadata: Tuple[Tuple[str, str], ...], index: Dict[str, Any],
                 shared: bool = False):
        self._channel = channel
        self._metadata = metadata
        self._index = index
        self._stubs: Dict[str, Any] = {}
        # Sized reads through memory files, for a server on this host's unix socket.
        self._shared: Optional[_SharedRecords] = _SharedRecords(self) if shared else None
        self.functions = _RemoteFunctions(self)
        # Made now, not on first use: a Scope left to the garbage collector closes itself from
        # a finalizer, which may run inside another import, and an import of the modules the
        # call needs from there would break the interpreter's import locks.
        self.functions["vqscopeM_close"]

    def _stub(self, module: str, service: str) -> Any:
        key = module + "." + service
        if key not in self._stubs:
            self._stubs[key] = getattr(_import(module + "_pb2_grpc"), service + "Stub")(self._channel)
        return self._stubs[key]

    def _method(self, name: str) -> Tuple[Any, Any, List[str], List[str], str]:
        if name not in self._index:
            raise AttributeError("the server has no function %s" % name)
        module, service, method, request, response, streaming = self._index[name]
        stub = self._stub(module, service)
        return getattr(stub, method), getattr(_import(module + "_pb2"), method + "Request"), request, response, \
            streaming

    def _make(self, name: str) -> Callable[..., Any]:
        special = _STREAMED.get(name)
        if special is not None:
            return special(self, name)
        return self._plain(name)

    def _plain(self, name: str) -> Callable[..., Any]:
        """The call of a function without records: one request, one response."""
        method, request, fields, response, _streaming = self._method(name)
        answer, result_type, params = _surface.FUNCTIONS[name]
        # An answer that is no int (a rate) comes in a field of its own beside the status.
        status = "r.result" if answer and result_type != "int" and "result" in response else "r.status"
        argtypes = SIGNATURES[name][1]
        scope: Dict[str, Any] = {"m": method, "R": request, "md": self._metadata, "bytes_of": _bytes_of,
                                 "refused": _refused, "RpcError": grpc.RpcError, "name": name, "fill": _fill,
                                 "outside": _outside}
        # The arguments the transport takes (see vqscope._transport) and the message fields.
        inputs: List[str] = []
        body: List[str] = []
        build: List[str] = []
        results: List[str] = []
        for i, (pname, ctype_name, pointer, role, length, _codes, _nullable) in enumerate(params):
            field = pname + "_words" if pname == "status" else pname
            a = "a%d" % i
            takes = role in ("in", "inout") or (
                role == "out" and length is not None and ctype_name != "char"
                and not length.isdigit() and "VQSCOPE_" + length[len("VQSCOPE_"):] not in _names_constants())
            if takes:
                inputs.append(a)
            if role == "inout" and _nullable:
                # A null flag has no form in a message: the server needs the caller's value.
                body.append("    if %s is None: raise ValueError('%%s: %s must be a number through a server, "
                            "not None' %% name)" % (a, pname))
            if pointer == 0 and argtypes[i] in _INTEGERS:
                # As in process: an integer its C type cannot hold is refused, naming it, rather
                # than wrapped or refused by the message without a name.
                lo, hi = limits(argtypes[i])
                body.append("    if not %d <= %s <= %d: outside(name, %r, %s, T%d)" % (lo, a, hi, pname, a, i))
                scope["T%d" % i] = argtypes[i]
            if role in ("in", "inout"):
                if pointer and length is not None and ctype_name != "char":
                    body.append("    %s = bytes_of(%s, %r)" % (a, a, "void" if ctype_name == "void" else "double"))
                if field in fields:
                    build.append("%s=%s" % (field, a))
            if role in ("out", "inout"):
                if takes and role == "out":
                    body.append("    fills.append((%s, %r))" % (a, field))
                elif pointer and length is not None and ctype_name != "char":
                    results.append("list(r.%s)" % field)
                else:
                    results.append("r.%s" % field)
        source = ["def call(%s):" % ", ".join(inputs), "    fills = []"] + body + [
            "    try:",
            "        r = m(R(%s), metadata=md)" % ", ".join(build),
            "    except RpcError as error:",
            "        raise refused(name, error) from None",
            "    for target, field in fills: fill(target, getattr(r, field))",
            "    return (%s,%s)" % (status, "".join(" %s," % x for x in results)) if results else "    return " + status]
        exec("\n".join(source), scope)  # noqa: S102 - source made above from the description
        made: Callable[..., Any] = scope["call"]
        return made

    @property
    def shared_memory(self) -> bool:
        """Whether sized reads take the record through a memory file the server hands over
        (a server on this host's unix socket), rather than streamed in chunks."""
        return self._shared is not None and self._shared.enabled

    def close(self) -> None:
        if self._shared is not None:
            self._shared.release_all()
        self._channel.close()


def _names_constants() -> Dict[str, Any]:
    from . import _names
    return _names.CONSTANTS


def _fill(target: Any, values: Any) -> None:
    """Copies a repeated field into the caller's array."""
    if target is None:
        return
    for i, v in enumerate(values):
        target[i] = v


# ---- records through shared memory, from a server on this host --------------------------------

_libc = ctypes.CDLL(None, use_errno=True)
_libc.mmap.restype = ctypes.c_void_p
_libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
_libc.munmap.restype = ctypes.c_int
_libc.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
_MAP_FAILED = ctypes.c_void_p(-1).value


_COPY_PIECE = 8 << 20  # bytes a copying thread takes at a time
_copiers: Optional[Any] = None
_copiers_pid = 0  # a child after fork has none of its parent's threads: it makes its own
_copiers_guard = threading.Lock()


def _copy_threads() -> int:
    """Threads that copy a large record: VQSCOPE_THREADS as the driver's own pool takes it,
    else the processors this process may run on, at most 4 (a copy is bound by memory)."""
    setting = os.environ.get("VQSCOPE_THREADS", "")
    if setting.isdigit() and int(setting) >= 1:
        return min(int(setting), 64)
    return max(1, min(4, len(os.sched_getaffinity(0))))


def _copy(copies: List[Tuple[int, int]], size: int) -> None:
    """Copies ``size`` bytes for each (destination, source) address pair. A large record goes
    in pieces to a few threads (ctypes.memmove lets go of the interpreter), as the in-process
    read fills its arrays on the driver's pool."""
    global _copiers, _copiers_pid
    pieces = [(to + at, source + at, min(_COPY_PIECE, size - at)) for to, source in copies
              for at in range(0, size, _COPY_PIECE)]
    if len(pieces) == 1 or _copy_threads() == 1:
        for to, source, count in pieces:
            ctypes.memmove(to, source, count)
        return
    with _copiers_guard:
        if _copiers is None or _copiers_pid != os.getpid():
            from concurrent.futures import ThreadPoolExecutor
            _copiers = ThreadPoolExecutor(max_workers=_copy_threads(), thread_name_prefix="vqscope-copy")
            _copiers_pid = os.getpid()
        pool = _copiers
    for done in [pool.submit(ctypes.memmove, to, source, count) for to, source, count in pieces]:
        done.result()


class _MappedFile:
    """A memory file of the server's, mapped read-only; its descriptor is closed once mapped."""

    __slots__ = ("id", "address", "size")

    def __init__(self, file_id: int, descriptor: int):
        self.id = file_id
        self.size = os.fstat(descriptor).st_size
        address = _libc.mmap(None, max(self.size, 1), mmap.PROT_READ, mmap.MAP_SHARED, descriptor, 0)
        if address is None or address == _MAP_FAILED:
            raise OSError(ctypes.get_errno(), "the shared record could not be mapped")
        self.address: int = address

    def unmap(self) -> None:
        if self.address:
            _libc.munmap(self.address, max(self.size, 1))
            self.address = 0


class _SharedRecords:
    """Sized reads through the session's memory file: the server reads the record into it and,
    the first time (or when it had to make a larger one), hands the file itself over on its
    descriptor socket for a one-time ticket. The file stays mapped here while the session lives,
    so a read is one call and one copy into the caller's arrays; the descriptor is closed at
    once, and the mapping when the session closes."""

    def __init__(self, transport: RemoteTransport):
        self.enabled = True
        self._transport = transport
        self._files: Dict[int, _MappedFile] = {}
        self._locks: Dict[int, threading.Lock] = {}
        self._guard = threading.Lock()

    def _lock(self, handle: int) -> threading.Lock:
        with self._guard:
            return self._locks.setdefault(handle, threading.Lock())

    def read(self, name: str, handle: int, channel: int, volts: Any, times: Any, data_type: int,
             capacity: int) -> Optional[Tuple[int, int]]:
        """(status, points) of the read, or None when the record must be streamed instead."""
        transport = self._transport
        stub = transport._stub("vqscope_session", "Session")
        request = _import("vqscope_session_pb2").ReadWaveformSharedRequest
        # One read of a session at a time: the server writes the one file every read uses.
        with self._lock(handle):
            held = self._files.get(handle)
            try:
                reply = stub.ReadWaveformShared(request(handle=handle, channel=channel, type=data_type,
                                                        capacity=capacity, with_times=times is not None,
                                                        file_id=held.id if held else 0),
                                                metadata=transport._metadata)
            except grpc.RpcError as error:
                if error.code() == grpc.StatusCode.FAILED_PRECONDITION:
                    self.enabled = False  # a server without the descriptor socket: stream from now on
                    return None
                raise _refused(name, error) from None
            status, points = int(reply.status), int(reply.points)
            if status < 0 or status == _core.CONSTANTS["ERROR_CAPACITY"] or not capacity or not reply.file_id:
                return status, points  # no record written: the status and the length say it all
            if reply.ticket:
                fresh = self._fetch(reply.descriptor_socket, reply.ticket, reply.file_id)
                if held is not None:
                    held.unmap()  # the server made a new file: the old one is gone for it too
                    del self._files[handle]
                if fresh is None:
                    return None  # the file did not come (its ticket expired): stream this read
                self._files[handle] = held = fresh
            if held is None or held.id != reply.file_id:
                return None  # a reply about a file this client does not hold
            arrays = 2 if times is not None else 1
            room = reply.size // (8 * arrays)
            if points > min(room, capacity) or reply.size > held.size or \
                    reply.times_offset + 8 * points * (arrays - 1) > held.size:
                raise Error(_core.ERROR_OPEN, name, text="the server described a record its file does not hold")
            copies = []
            if volts is not None:
                copies.append((buffer_of(volts, "double", "volts", True)[0], held.address))
            if times is not None:
                copies.append((buffer_of(times, "double", "times", True)[0], held.address + reply.times_offset))
            _copy(copies, 8 * points)
            return status, points

    @staticmethod
    def _fetch(path: str, ticket: str, file_id: int) -> Optional[_MappedFile]:
        """The file of ``ticket``, mapped; None when the server no longer has it."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
            peer.connect(path)
            peer.sendall(ticket.encode() + b"\n")
            data, descriptors, _flags, _address = socket.recv_fds(peer, 1, 1)
        try:
            if data != b"\x01" or not descriptors:
                return None
            return _MappedFile(file_id, descriptors[0])
        finally:
            for descriptor in descriptors:
                os.close(descriptor)

    def release(self, handle: int) -> None:
        """Unmaps the file of a session that closed."""
        with self._lock(handle):
            held = self._files.pop(handle, None)
            if held is not None:
                held.unmap()
        with self._guard:
            self._locks.pop(handle, None)

    def release_all(self) -> None:
        for handle in list(self._files):
            self.release(handle)


# ---- records, streamed ---------------------------------------------------------------------

def _read_sized(transport: RemoteTransport, name: str) -> Callable[..., Any]:
    method, request, _f, _r, _s = transport._method(name)
    md = transport._metadata

    def call(handle: int, channel: int, volts: Any, times: Any, data_type: int, capacity: int) -> Tuple[Any, ...]:
        for argument, target in (("volts", volts), ("times", times)):
            if target is not None and buffer_of(target, "double", argument, True)[1] < capacity:
                raise ValueError("%s: %s holds fewer than %d" % (name, argument, capacity))
        shared = transport._shared
        if shared is not None and shared.enabled:
            done = shared.read(name, handle, channel, volts, times, data_type, capacity)
            if done is not None:
                return done
        try:
            stream = method(request(handle=handle, channel=channel, type=data_type, capacity=capacity,
                                    with_times=times is not None), metadata=md)
            return _receive_record(stream, volts, times)
        except grpc.RpcError as error:
            raise _refused(name, error) from None
    return call


def _receive_record(stream: Any, volts: Any, times: Any) -> Tuple[int, int]:
    """(status, points) of a streamed read, its chunks put into the caller's arrays (either may
    be None); a refusal in the first chunk ends the stream."""
    status, points, at_v, at_t = 0, 0, 0, 0
    for i, chunk in enumerate(stream):
        if i == 0:
            status, points = chunk.status, chunk.points
            if status < 0:
                stream.cancel()
                break
        if volts is not None:
            at_v += _put(volts, at_v, chunk.volts)
        if times is not None:
            at_t += _put(times, at_t, chunk.times)
    return status, points


def _read_unsized(transport: RemoteTransport, name: str) -> Callable[..., Any]:
    method, request, _f, _r, _s = transport._method(name)
    md = transport._metadata

    def call(handle: int, channel: int, volts: Any, times: Any, data_type: int) -> int:
        try:
            stream = method(request(handle=handle, channel=channel, type=data_type, with_times=times is not None),
                            metadata=md)
            return _receive_record(stream, volts, times)[0]
        except grpc.RpcError as error:
            raise _refused(name, error) from None
    return call


def _download(transport: RemoteTransport, name: str) -> Callable[..., Any]:
    method, request, _f, _r, _s = transport._method(name)
    md = transport._metadata

    def call(handle: int, channel: int, count: int, start: float, stop: float, buffer: Any,
             data_type: int) -> int:
        try:
            stream = method(request(handle=handle, channel=channel, count=count, start=start, stop=stop,
                                    type=data_type), metadata=md)
            status, at = 0, 0
            for i, chunk in enumerate(stream):
                if i == 0:
                    status = chunk.status
                    if status < 0:
                        stream.cancel()
                        break
                at += _put(buffer, at, chunk.buffer, "void")
        except grpc.RpcError as error:
            raise _refused(name, error) from None
        return status
    return call


def _load(transport: RemoteTransport, name: str) -> Callable[..., Any]:
    """Sends a record up: the first message names it, every message carries a chunk."""
    method, request, _f, _r, _s = transport._method(name)
    md = transport._metadata
    field = "volts" if name == "vqscopeM_load_waveform" else "raw"
    element = "double" if field == "volts" else "void"

    def call(handle: int, channel: int, values: Any, kind: int, count: int, attribute: int, data_type: int,
             x_increment: float, x_origin: float, y_increment: float, y_origin: float) -> int:
        packed = _bytes_of(values, element)

        def messages() -> Iterator[Any]:
            yield request(handle=handle, channel=channel, kind=kind, count=count, attribute=attribute, type=data_type,
                          x_increment=x_increment, x_origin=x_origin, y_increment=y_increment, y_origin=y_origin,
                          **{field: packed[:_CHUNK_BYTES]})
            for at in range(_CHUNK_BYTES, len(packed), _CHUNK_BYTES):
                yield request(**{field: packed[at:at + _CHUNK_BYTES]})
        try:
            reply = method(messages(), metadata=md)
        except grpc.RpcError as error:
            raise _refused(name, error) from None
        status: int = reply.status
        return status
    return call


def _close(transport: RemoteTransport, name: str) -> Callable[..., Any]:
    """Closes a session, and unmaps the memory file its shared reads used."""
    plain = transport._plain(name)

    def call(handle: int) -> Any:
        try:
            return plain(handle)
        finally:
            if transport._shared is not None:
                transport._shared.release(handle)
    return call


_STREAMED: Dict[str, Callable[[RemoteTransport, str], Callable[..., Any]]] = {
    "vqscopeM_close": _close,
    "vqscopeM_read_waveform_sized": _read_sized,
    "vqscopeM_read_waveform": _read_unsized,
    "vqscopeM_download_record": _download,
    "vqscopeM_load_waveform": _load,
    "vqscopeM_upload_record": _load,
}


def connect(target: str, token: Optional[str] = None, root_certificates: Optional[bytes] = None,
            shared_memory: bool = True) -> "Client":
    """A connection to vqscope-server at ``target`` ("host:port", or "unix:PATH" for a server
    on this host's unix socket); ConnectionError when the server cannot be reached or refuses
    the token. Through a unix socket, sized reads (``Scope.read_waveform``, ``fetch_into``)
    take the record through a memory file the server hands over, unless ``shared_memory`` is
    False; otherwise records are streamed."""
    token = token if token is not None else os.environ.get("VQSCOPE_TOKEN", "")
    return Client(target, token, root_certificates, shared_memory)


class Client:
    """One connection: its sessions stay open while it lives and close when it goes away.

    The lease that names the client runs on a channel of its own, so that its stream does not
    share the connection of the calls."""

    def __init__(self, target: str, token: str, root_certificates: Optional[bytes] = None,
                 shared_memory: bool = True):
        index = _modules()
        self.functions: Dict[str, Any] = index.FUNCTIONS

        def channel() -> grpc.Channel:
            if root_certificates is not None:
                return grpc.secure_channel(target, grpc.ssl_channel_credentials(root_certificates), _KEEPALIVE)
            return grpc.insecure_channel(target, _KEEPALIVE)
        self._lease_channel = channel()
        self._channel: Optional[grpc.Channel] = channel()
        self._session_pb2 = _import("vqscope_session_pb2")
        metadata: Tuple[Tuple[str, str], ...] = (("authorization", "Bearer " + token),)
        lease_stub = _import("vqscope_session_pb2_grpc").SessionStub(self._lease_channel)
        self._session = _import("vqscope_session_pb2_grpc").SessionStub(self._channel)
        # The lease names this client; the server ends its sessions when the stream ends.
        self._lease = lease_stub.Lease(self._session_pb2.LeaseRequest(), metadata=metadata)
        try:
            self.client: str = next(self._lease).client
        except grpc.RpcError as error:
            self._lease_channel.close()
            self._channel.close()
            raise _refused("vqscope.remote.connect", error) from None
        self._metadata = metadata + (("vqscope-client", self.client),)
        self.transport = RemoteTransport(self._channel, self._metadata, self.functions,
                                         shared=shared_memory and target.startswith("unix:"))

    def call(self, name: str, *args: Any) -> Any:
        """Any function by its C name, inputs in the header's order: its outputs, as
        :func:`vqscope.call` returns them."""
        return _core.call(name, *args, transport=self.transport)

    # ---- sessions ----
    def Scope(self, resource: str = "SIM VQ7312 VXI", id_query: bool = True,  # noqa: N802
              reset: bool = True) -> "_scope.Scope":
        """Opens ``resource`` on the server: a :class:`vqscope.Scope`."""
        return Scope(resource, id_query, reset, transport=self.transport)

    def attach(self, name: str) -> "_scope.Scope":
        """A session of this client on the instrument another client shared as ``name``."""
        try:
            reply = self._session.Attach(self._session_pb2.AttachRequest(name=name), metadata=self._metadata)
        except grpc.RpcError as error:
            raise _refused("vqscope.remote.attach", error) from None
        return Scope(reply.resource, transport=self.transport, _handle=reply.handle)

    def share(self, scope: "_scope.Scope", name: str) -> None:
        """Lets other clients attach to ``scope``'s instrument under ``name``."""
        try:
            self._session.Share(self._session_pb2.ShareRequest(handle=scope.handle, name=name),
                                metadata=self._metadata)
        except grpc.RpcError as error:
            raise _refused("vqscope.remote.share", error) from None

    def sessions(self) -> Tuple[List[Tuple[int, str, bool]], int, int]:
        """(this client's sessions as (handle, resource, simulated), clients, sessions of all)."""
        try:
            reply = self._session.List(self._session_pb2.ListRequest(), metadata=self._metadata)
        except grpc.RpcError as error:
            raise _refused("vqscope.remote.sessions", error) from None
        return ([(s.handle, s.resource, s.simulated) for s in reply.sessions], reply.clients, reply.open_sessions)

    def close(self) -> None:
        if self._channel is not None:
            self._lease.cancel()
            self.transport.close()
            self._lease_channel.close()
            self._channel = None

    def __enter__(self) -> "Client":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()


__all__ = ["connect", "Client", "RemoteTransport", "CHUNK_POINTS", "array"]
