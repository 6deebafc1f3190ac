#!/usr/bin/env python3
"""Per-call cost of a simple setter and query through vqscope.Scope against a bare ctypes call
of the same C function, interleaved in one process (median of 11 rounds); goal: at most 1.5x.

Through a server as well: vqscope-server (VQSCOPE_SERVER_ADDRESS and VQSCOPE_TOKEN name a
running one; else the program VQSCOPE_SERVER names is started on 127.0.0.1 with a token file),
the query through the remote transport against the same RPC made by hand from its stub (the
client's own cost), and against a minimal gRPC echo of our own in a process of its own (a
generic handler of bytes, no message types), interleaved in the same run.

    PYTHONPATH=python VQSCOPE_LIBRARY=build/src/libvqscope.so.3 VQSCOPE_SERVER=build/server/vqscope-server \
        VQSCOPE_RPC_PATH=build/server/python python3 bench/python_call_cost.py
"""
import ctypes
import os
import secrets
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "python"))
import vqscope  # noqa: E402

CALLS = 20000
ROUNDS = 11


def per_call(action):
    start = time.perf_counter()
    for _ in range(CALLS):
        action()
    return (time.perf_counter() - start) / CALLS


def compare(label, ours, reference, goal):
    ratios, ours_t, ref_t = [], [], []
    for _ in range(ROUNDS):
        r = per_call(reference)
        o = per_call(ours)
        ratios.append(o / r)
        ours_t.append(o)
        ref_t.append(r)
    print("%-34s %8.2f us  reference %8.2f us  ratio %5.2f  (goal <= %.2f)" % (
        label, statistics.median(ours_t) * 1e6, statistics.median(ref_t) * 1e6, statistics.median(ratios), goal))


def local():
    lib = vqscope.lib
    with vqscope.Scope("SIM VQ7312 VXI") as scope:
        h = scope.handle
        timebase = scope.timebase
        setter, query = lib.vqscopeM_single_horizontal_time, lib.vqscopeM_single_horizontal_time_query

        def bare_set():
            setter(h, 2e-6)

        def bare_query():
            value = ctypes.c_double()
            query(h, ctypes.byref(value))
            return value.value

        def ours_set():
            timebase.time = 2e-6

        def ours_query():
            return timebase.time
        compare("setter, in-process", ours_set, bare_set, 1.5)
        compare("query, in-process", ours_query, bare_query, 1.5)


def echo_server():
    """The minimal echo: one unary method on bytes, a thread pool as grpc's own examples use;
    prints its port once it listens."""
    from concurrent import futures

    import grpc
    server = grpc.server(futures.ThreadPoolExecutor(max_workers=4))
    handler = grpc.unary_unary_rpc_method_handler(lambda request, _context: request)
    server.add_generic_rpc_handlers([grpc.method_handlers_generic_handler("Echo", {"Call": handler})])
    port = server.add_insecure_port("127.0.0.1:0")
    server.start()
    print("echo listening on %d" % port, flush=True)
    sys.stdin.read()  # until the benchmark closes the pipe
    server.stop(0)


def started(command, prefix):
    """A process started for the run and the rest of its first line that starts with prefix."""
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    for line in proc.stdout:
        if line.startswith(prefix):
            return proc, line[len(prefix):].split()[0]
    raise SystemExit("%s did not start" % command[0])


def remote(address, token):
    import grpc
    import vqscope.remote
    echo, port = started([sys.executable, os.path.abspath(__file__), "--echo-server"], "echo listening on ")
    echo_channel = grpc.insecure_channel("127.0.0.1:" + port)
    echo_call = echo_channel.unary_unary("/Echo/Call")
    payload = b"\x08\x01"

    def minimal_echo():
        return echo_call(payload)
    with vqscope.remote.connect(address, token=token) as client:
        with client.Scope("SIM VQ7312 VXI") as scope:
            timebase = scope.timebase
            module, service, method, _rq, _rs, _st = client.functions["vqscopeM_single_horizontal_time_query"]
            pb2 = vqscope.remote._import(module + "_pb2")
            stub = getattr(vqscope.remote._import(module + "_pb2_grpc"), service + "Stub")(client._channel)
            call, request = getattr(stub, method), getattr(pb2, method + "Request")
            metadata, handle = client._metadata, scope.handle

            def bare_query():
                return call(request(handle=handle), metadata=metadata).time

            def ours_query():
                return timebase.time
            global CALLS
            CALLS = 500
            compare("query, remote, against its RPC by hand", ours_query, bare_query, 1.5)
            compare("query, remote, against a minimal echo", ours_query, minimal_echo, 1.25)
    echo_channel.close()
    echo.stdin.close()
    echo.wait()


def with_server(program):
    """Starts vqscope-server on 127.0.0.1 with its token in a file of mode 0600."""
    with tempfile.TemporaryDirectory() as directory:
        token = secrets.token_hex(24)
        path = os.path.join(directory, "token")
        with os.fdopen(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as f:
            f.write(token)
        server, address = started([program, "--listen", "127.0.0.1:0", "--token-file", path],
                                  "vqscope-server listening on ")
        try:
            remote(address, token)
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    if sys.argv[1:] == ["--echo-server"]:
        echo_server()
        sys.exit(0)
    local()
    if os.environ.get("VQSCOPE_SERVER_ADDRESS"):
        remote(os.environ["VQSCOPE_SERVER_ADDRESS"], os.environ.get("VQSCOPE_TOKEN", ""))
    elif os.environ.get("VQSCOPE_SERVER"):
        with_server(os.environ["VQSCOPE_SERVER"])
    else:
        print("remote: skipped (set VQSCOPE_SERVER to the vqscope-server program, or VQSCOPE_SERVER_ADDRESS)")
