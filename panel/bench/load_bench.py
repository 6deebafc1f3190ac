"""Many clients at once while one client stalls: requests served, errors and latency.

Each client keeps one connection and asks, in turn, for the state and for a refresh of the
display; a further client pipelines large refreshes and never reads a byte of the replies. No
client should wait for the stalled one.

    VQSCOPE_LIBRARY=build/src/libvqscope.so.3 python3 panel/bench/load_bench.py [--clients 50] [--seconds 30]

With --flood N the owner alone makes requests while a client without the token holds N idle
connections and reopens each one the server closes: every request of the owner should be
answered.
"""
import argparse
import http.client
import json
import os
import select
import socket
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(os.path.dirname(PANEL), "python"))
sys.path.insert(0, PANEL)

from vqscope_panel import server as panel_server  # noqa: E402

GOAL_P99 = 2.0  # seconds: no client waits for the stalled one


class Load:
    """@p clients threads, each making requests until it has made @p requests of them or
    @p seconds have passed (whichever is given); latencies and errors are collected."""

    def __init__(self, port, token, clients, requests=None, seconds=None, width=1000):
        self.port, self.token = port, token
        self.clients, self.requests, self.seconds = clients, requests, seconds
        self.width = width
        self.latencies = []
        self.errors = []
        self.per_client = [0] * clients
        self._lock = threading.Lock()

    def headers(self):
        return {panel_server.TOKEN_HEADER: self.token, "Host": "127.0.0.1:%d" % self.port,
                "Content-Type": "application/json"}

    def client(self, number, end):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        body = json.dumps({"width": self.width})
        made = 0
        while (self.requests is None or made < self.requests) and (end is None or time.monotonic() < end):
            start = time.perf_counter()
            try:
                if made % 2:
                    conn.request("POST", "/api/waveforms", body, self.headers())
                else:
                    conn.request("GET", "/api/state", headers=self.headers())
                response = conn.getresponse()
                data = response.read()
                if response.status != 200 or not json.loads(data)["ok"]:
                    raise RuntimeError("status %d: %s" % (response.status, data[:200]))
            except Exception as exc:  # counted, and the client goes on with a new connection
                with self._lock:
                    self.errors.append("client %d: %s: %s" % (number, type(exc).__name__, exc))
                conn.close()
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
            else:
                with self._lock:
                    self.latencies.append(time.perf_counter() - start)
            made += 1
            self.per_client[number] = made
        conn.close()

    def run(self):
        end = None if self.seconds is None else time.monotonic() + self.seconds
        threads = [threading.Thread(target=self.client, args=(n, end)) for n in range(self.clients)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return self

    def percentile(self, q):
        if not self.latencies:
            return float("nan")
        ordered = sorted(self.latencies)
        return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def stall(port, token, refreshes=40, width=8000):
    """A connection that pipelines @p refreshes large refreshes and never reads."""
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    sock.connect(("127.0.0.1", port))
    body = json.dumps({"width": width}).encode()
    head = ("POST /api/waveforms HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s: %s\r\nContent-Type: application/json\r\n"
            "Content-Length: %d\r\n\r\n" % (port, panel_server.TOKEN_HEADER, token, len(body))).encode()
    sock.setblocking(False)
    try:
        sock.send((head + body) * refreshes)
    except BlockingIOError:
        pass
    return sock


class Flood(threading.Thread):
    """A client without the token that holds @p connections idle connections and opens a new one
    for each the server closes."""

    def __init__(self, port, connections):
        super().__init__(daemon=True)
        self.port, self.connections = port, connections
        self.reopened = 0
        self.done = threading.Event()
        self.full = threading.Event()  # it has held all of them at once

    def run(self):
        held = []
        while not self.done.is_set():
            while len(held) < self.connections and not self.done.is_set():
                try:
                    held.append(socket.create_connection(("127.0.0.1", self.port), timeout=5))
                except OSError:
                    break
            if len(held) >= self.connections:
                self.full.set()
            readable, _, _ = select.select(held, [], [], 0.05) if held else ([], [], [])
            for sock in readable:  # closed by the server (or refused at once): open another
                try:
                    sock.recv(4096)
                except OSError:
                    pass
                sock.close()
                held.remove(sock)
                self.reopened += 1
        for sock in held:
            sock.close()


def prepare(instrument, points):
    with instrument.lock:
        instrument.set_timebase("points", points)
        for channel, shape in enumerate(["sine", "square", "noise", "sine"]):
            instrument.set_test_signal(channel, shape, 1.0, 1e6, 0.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--points", type=int, default=100_000, help="record length of each of four channels")
    parser.add_argument("--flood", type=int, default=0, metavar="N",
                        help="instead: the owner alone for the time given while a client without the token "
                             "holds N idle connections (the connection limit is 256) and reopens each one closed")
    args = parser.parse_args()
    if args.flood:
        return flood(args)
    lines = []
    server = panel_server.make_server("SIM VQ7312 VXI", "127.0.0.1", 0, log=lines.append)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    prepare(server.instrument, args.points)
    stalled = stall(server.port, server.token)
    load = Load(server.port, server.token, args.clients, seconds=args.seconds).run()
    dropped = any("read nothing of its reply" in line for line in lines)
    stalled.close()
    server.shutdown()
    with server.instrument.lock:
        server.instrument.disconnect()
    served = len(load.latencies)
    print("%d clients for %g s, 4 x %d points, one client stalled (pipelined refreshes, never read)"
          % (args.clients, args.seconds, args.points))
    print("requests served   %8d   (%.0f/s)" % (served, served / args.seconds))
    print("errors            %8d   goal 0: %s" % (len(load.errors), "met" if not load.errors else "MISSED"))
    p99 = load.percentile(0.99)
    print("latency median    %8.1f ms" % (statistics.median(load.latencies) * 1e3 if served else float("nan")))
    print("latency 99th pct  %8.1f ms   goal under %g s: %s" % (p99 * 1e3, GOAL_P99,
                                                              "met" if p99 < GOAL_P99 else "MISSED"))
    print("latency max       %8.1f ms" % (max(load.latencies) * 1e3 if served else float("nan")))
    print("stalled client    %s" % ("dropped by the server" if dropped else "still connected at the end"))
    for error in load.errors[:5]:
        print("  " + error)


def flood(args):
    lines = []
    server = panel_server.make_server("SIM VQ7312 VXI", "127.0.0.1", 0, log=lines.append)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    prepare(server.instrument, args.points)
    flooding = Flood(server.port, args.flood)
    flooding.start()
    flooding.full.wait(60)
    # The owner opens a new connection for every request, as a browser does after an idle pause.
    made = answered = 0
    latencies = []
    end = time.monotonic() + args.seconds
    headers = {panel_server.TOKEN_HEADER: server.token, "Host": "127.0.0.1:%d" % server.port}
    while time.monotonic() < end:
        start = time.perf_counter()
        made += 1
        try:
            conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
            conn.request("GET", "/api/state", headers=headers)
            response = conn.getresponse()
            response.read()
            conn.close()
            if response.status == 200:
                answered += 1
                latencies.append(time.perf_counter() - start)
        except OSError:
            pass
    flooding.done.set()
    flooding.join()
    server.shutdown()
    with server.instrument.lock:
        server.instrument.disconnect()
    print("owner alone for %g s, each request on a new connection, beside a flood of %d idle connections "
          "without the token (reopened %d times as the server closed them)" % (args.seconds, args.flood,
                                                                            flooding.reopened))
    print("owner's requests  %8d answered of %d   goal all: %s" % (answered, made,
                                                                   "met" if answered == made else "MISSED"))
    if latencies:
        print("latency median    %8.1f ms, max %.1f ms" % (statistics.median(latencies) * 1e3, max(latencies) * 1e3))
    print("refused with 503  %8d, closed to make room %d" % (server.transport.refused, server.transport.evicted))


if __name__ == "__main__":
    main()
