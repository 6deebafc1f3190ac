"""Time of one display refresh of four channels on the simulated instrument, for records of 1K,
64K, 1M and 8M points per channel: the read through the driver, the reduction to min/max per
pixel column, the JSON text, and the whole request through the HTTP server.

    VQSCOPE_LIBRARY=build/src/libvqscope.so.3 python3 panel/bench/refresh_bench.py [--width 1000]
"""
import argparse
import http.client
import json
import os
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(os.path.dirname(PANEL), "python"))
sys.path.insert(0, PANEL)

from vqscope_panel import decimate, server as panel_server  # noqa: E402
from vqscope_panel.driver import CHANNEL_NAMES  # noqa: E402

SIZES = [("1K", 1000), ("64K", 65536), ("1M", 1_000_000), ("8M", 8_000_000)]
SHAPES = ["sine", "square", "noise", "sine"]
GOAL = ("1M", 50.0)  # a refresh of four 1M-point channels, through HTTP, under 50 ms (median)


def best_and_median(function, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times) * 1e3, statistics.median(times) * 1e3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--width", type=int, default=1000, help="display width in pixel columns")
    parser.add_argument("--repeats", type=int, default=15)
    parser.add_argument("--sizes", default=",".join(name for name, _ in SIZES))
    args = parser.parse_args()
    wanted = args.sizes.split(",")

    server = panel_server.make_server("SIM VQ7312 VXI", "127.0.0.1", 0)
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
    thread.start()
    instrument = server.instrument
    conn = http.client.HTTPConnection("127.0.0.1", server.server_address[1], timeout=60)
    headers = {panel_server.TOKEN_HEADER: server.token, "Content-Type": "application/json",
               "Host": "127.0.0.1:%d" % server.server_address[1]}
    body = json.dumps({"width": args.width})

    def http_refresh():
        conn.request("POST", "/api/waveforms", body, headers)
        response = conn.getresponse()
        data = response.read()
        assert response.status == 200, data[:300]
        return data

    print("one refresh of 4 channels, %d pixel columns (best / median of %d, ms)" % (args.width, args.repeats))
    print("%-5s %12s %12s %12s %14s %10s %10s %9s" % ("size", "read", "reduce", "encode", "HTTP refresh",
                                                      "numbers", "bytes", "ns/point"))
    goal_line = None
    for name, points in SIZES:
        if name not in wanted:
            continue
        with instrument.lock:
            instrument.set_timebase("points", points)
            for channel, shape in enumerate(SHAPES):
                instrument.set_test_signal(channel, shape, 1.0, 5e6 / (points / 1000.0), 0.0)
            records = [instrument.read_record(ch) for ch in range(4)]

            def read():
                for ch in range(4):
                    instrument.read_record(ch)

            def reduce():
                return decimate.frame([(CHANNEL_NAMES[ch], r.volts, r.points, r.t0, r.dt)
                                       for ch, r in enumerate(records)], args.width)

            frame = reduce()

            def encode():
                for s in frame["series"]:
                    decimate.encode_numbers(s["min"])
                    decimate.encode_numbers(s["max"])

            read_t = best_and_median(read, args.repeats)
            reduce_t = best_and_median(reduce, args.repeats)
            encode_t = best_and_median(encode, args.repeats)
        data = http_refresh()
        reply = json.loads(data)
        numbers = sum(len(s["min"]) + len(s["max"]) for s in reply["frame"]["series"])
        assert [s["points"] for s in reply["frame"]["series"]] == [points] * 4
        total = best_and_median(http_refresh, args.repeats)
        print("%-5s %5.2f/%6.2f %5.2f/%6.2f %5.2f/%6.2f %6.2f/%7.2f %10d %10d %9.2f" % (
            name, *read_t, *reduce_t, *encode_t, *total, numbers, len(data), total[1] * 1e6 / (4 * points)))
        if name == GOAL[0]:
            goal_line = "goal: 4 x %s refresh through HTTP under %g ms: median %.2f ms, %s" % (
                name, GOAL[1], total[1], "met" if total[1] < GOAL[1] else "MISSED")
        sys.stdout.flush()
    if goal_line:
        print(goal_line)
    conn.close()
    server.shutdown()
    server.server_close()
    with instrument.lock:
        instrument.disconnect()


if __name__ == "__main__":
    main()
