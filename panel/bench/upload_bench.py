"""Peak memory of the panel server while it takes CSV uploads, against the file's size:

- a 96 MB file of one-number rows, more rows than the panel takes: refused when its lines pass
  the cap, while the body is still arriving;
- a file of 8M time,volts rows (about 190 MB), within the caps: parsed as it is read and loaded
  into a reference channel.

The server runs in a process of its own (the launcher, or the package from the sources); its
peak resident memory is read from /proc (VmHWM, reset before each upload) and printed beside the
memory it held before, with the time the upload took and the slowest state request another
client made meanwhile.

    VQSCOPE_LIBRARY=build/src/libvqscope.so.3 python3 panel/bench/upload_bench.py [--rows 8000000]
"""
import argparse
import http.client
import json
import os
import re
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL = os.path.dirname(HERE)
ROOT = os.path.dirname(PANEL)
TOKEN_HEADER = "X-Vqscope-Token"
MIB = 1 << 20
# Goals: a refused file costs the server no more than this, whatever its size; an accepted one
# no more than this many times its samples as doubles (the parsed array, the simulator's copy
# of the record, and one growth step of the array), plus the same allowance.
GOAL_REFUSED = 32 * MIB
GOAL_ACCEPTED_FACTOR = 4


def start_server():
    command = os.environ.get("VQSCOPE_PANEL_COMMAND")
    command = [command] if command else [sys.executable, "-m", "vqscope_panel"]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([PANEL, os.path.join(ROOT, "python")]))
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=(\S+)", process.stdout.readline().strip())
    if not match:
        process.kill()
        raise SystemExit("the panel did not print its URL")
    return process, int(match.group(1)), match.group(2)


def memory(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise RuntimeError(field)


def reset_peak(pid):
    with open("/proc/%d/clear_refs" % pid, "w") as f:
        f.write("5")  # the peak resident size starts again from the present one


def rows_of(make, total):
    """Pieces of about 1 MiB of the rows make(i) for i in 0..total-1."""
    piece = []
    size = 0
    for i in range(total):
        row = make(i)
        piece.append(row)
        size += len(row)
        if size >= MIB:
            yield b"".join(piece)
            piece, size = [], 0
    if piece:
        yield b"".join(piece)


def upload(port, token, pieces, length):
    """Sends the file piece by piece until the server answers; (status, message, bytes sent)."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=600)
    sock.sendall(("POST /api/reference/load?channel=REF1 HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s: %s\r\n"
                  "Content-Type: text/csv\r\nContent-Length: %d\r\n\r\n" % (port, TOKEN_HEADER, token, length)).encode())
    sent = 0
    for piece in pieces:
        try:
            sock.sendall(piece)
        except (BrokenPipeError, ConnectionResetError):
            break
        sent += len(piece)
    reply = b""
    try:
        while True:
            data = sock.recv(65536)
            if not data:
                break
            reply += data
            head, _, body = reply.partition(b"\r\n\r\n")
            length_match = re.search(rb"Content-Length: (\d+)", head)
            if length_match and len(body) >= int(length_match.group(1)):
                break
    except ConnectionResetError:
        pass
    sock.close()
    head, _, body = reply.partition(b"\r\n\r\n")
    status = int(head.split()[1]) if head else 0
    try:
        message = json.loads(body).get("error", {}).get("message") or "loaded %s points" % json.loads(body)["loaded"]
    except (ValueError, KeyError, AttributeError):
        message = body[:100]
    return status, message, sent


class StatePoller(threading.Thread):
    """Another client asking for the state over and over: the slowest answer it got."""

    def __init__(self, port, token):
        super().__init__(daemon=True)
        self.port, self.token = port, token
        self.slowest = 0.0
        self.count = 0
        self.done = threading.Event()

    def run(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=600)
        headers = {"Host": "127.0.0.1:%d" % self.port, TOKEN_HEADER: self.token}
        while not self.done.is_set():
            start = time.perf_counter()
            conn.request("GET", "/api/state", headers=headers)
            conn.getresponse().read()
            self.slowest = max(self.slowest, time.perf_counter() - start)
            self.count += 1
        conn.close()


def scenario(process, port, token, title, pieces, length, samples):
    pid = process.pid
    before = memory(pid, "VmRSS")
    reset_peak(pid)
    poller = StatePoller(port, token)
    poller.start()
    start = time.perf_counter()
    status, message, sent = upload(port, token, pieces, length)
    took = time.perf_counter() - start
    poller.done.set()
    poller.join()
    peak = memory(pid, "VmHWM")
    growth = peak - before
    print(title)
    print("  reply             %d: %s" % (status, message))
    print("  file              %8.1f MB, %d MB of it sent before the reply" % (length / 1e6, sent / 1e6))
    print("  server before     %8.1f MiB resident" % (before / MIB))
    print("  server peak       %8.1f MiB resident (+%.1f MiB)" % (peak / MIB, growth / MIB))
    if samples is None:
        goal = GOAL_REFUSED
        print("  goal              at most +%d MiB whatever the file's size: %s" % (goal / MIB,
                                                                               "met" if growth <= goal else "MISSED"))
    else:
        goal = GOAL_ACCEPTED_FACTOR * 8 * samples + GOAL_REFUSED
        print("  goal              at most +%.0f MiB (%d x the %.0f MiB of doubles, + %d MiB): %s" % (
            goal / MIB, GOAL_ACCEPTED_FACTOR, 8 * samples / MIB, GOAL_REFUSED / MIB,
            "met" if growth <= goal else "MISSED"))
    print("  time              %8.2f s" % took)
    print("  state requests    %8d meanwhile, slowest %.0f ms" % (poller.count, poller.slowest * 1e3))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rows", type=int, default=8_000_000, help="rows of the accepted file")
    args = parser.parse_args()
    process, port, token = start_server()
    try:
        one = b"1\n"
        refused_rows = 48_000_000
        scenario(process, port, token, "96 MB file of one-number rows (more rows than the panel takes)",
                 (one * (MIB // 2) for _ in range(refused_rows * 2 // MIB)), (refused_rows * 2 // MIB) * MIB, None)
        make = lambda i: b"%.9e,%.6f\n" % (i * 1e-9, (i % 1000) / 1000.0)  # noqa: E731
        length = sum(len(piece) for piece in rows_of(make, args.rows))
        scenario(process, port, token, "%d rows of time,volts (within the caps)" % args.rows,
                 rows_of(make, args.rows), length, args.rows)
    finally:
        process.terminate()
        process.wait(timeout=60)


if __name__ == "__main__":
    main()
