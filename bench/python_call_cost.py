#!/usr/bin/env python3
"""Per-call cost of a simple setter and query through vqscope.Scope against a bare ctypes call
of the same C function, interleaved in one process (median of 11 rounds); goal: at most 1.5x.
With a server address and token (VQSCOPE_SERVER_ADDRESS, VQSCOPE_TOKEN), also the same through
the remote transport against a minimal gRPC call of the same RPC made by hand from its stub.

    PYTHONPATH=python VQSCOPE_LIBRARY=build/src/libvqscope.so.3 python3 bench/python_call_cost.py
"""
import ctypes
import os
import statistics
import sys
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
    print("%-34s %8.2f us  reference %8.2f us  ratio %5.2f  (goal <= %.1f)" % (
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


def remote(address, token):
    import vqscope.remote
    with vqscope.remote.connect(address, token=token) as client:
        with client.Scope("SIM VQ7312 VXI") as scope:
            timebase = scope.timebase
            module, service, method, _rq, _rs, _st = client.functions["vqscopeM_single_horizontal_time_query"]
            pb2 = vqscope.remote._import(module + "_pb2")
            stub = getattr(vqscope.remote._import(module + "_pb2_grpc"), service + "Stub")(client._channel)
            call, request = getattr(stub, method), getattr(pb2, method + "Request")
            metadata, handle = client._metadata, scope.handle

            def bare_query():
                return call(request(handle=handle), metadata=metadata).time_span

            def ours_query():
                return timebase.time
            global CALLS
            CALLS = 500
            compare("query, remote", ours_query, bare_query, 1.5)


if __name__ == "__main__":
    local()
    if os.environ.get("VQSCOPE_SERVER_ADDRESS"):
        remote(os.environ["VQSCOPE_SERVER_ADDRESS"], os.environ.get("VQSCOPE_TOKEN", ""))
