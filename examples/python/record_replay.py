"""Record a session with the instrument once, then replay it without the instrument: the way to
test a measurement script in CI.

    python3 record_replay.py RESOURCE record TRACE    (run under the trace library, see below)
    python3 record_replay.py RESOURCE replay TRACE

Recording needs the card and the trace library in front of the maker's I/O library:

    LD_LIBRARY_PATH=/usr/local/lib/x86_64-linux-gnu/vqlink-trace \\
    VQLINK_TRACE_LIBRARY=/path/to/the/makers/libvqlink.so VQLINK_TRACE_FILE=session.jsonl \\
        python3 record_replay.py PXI0::3::INSTR record session.jsonl

That writes every I/O call to session.jsonl, and the script's results to session.jsonl.json.
Replaying needs neither card nor I/O library: vqscope.testing.replay answers every call from the
trace, in strict mode checks that each call is the one recorded, and raises ReplayError (with a
report naming the call) when the script does something else. The replay must start before the
process opens any hardware resource. A simulated resource involves no I/O library, so there is
nothing to record: use a hardware resource.
"""
import json
import sys
from typing import Any, Dict

import vqscope
from vqscope.testing import ReplayError, replay


def session(scope: vqscope.Scope) -> Dict[str, Any]:
    """The script under test: set up a timebase and read back what the instrument made of it."""
    scope.points = 2000
    scope.time_span = 10e-6   # seconds
    return {"idn": scope.idn, "points": scope.points, "time_span": scope.time_span,
            "sample_rate": scope.sample_rate}


def show(results: Dict[str, Any]) -> None:
    print("  identification  %(idn)s\n  timebase        %(points)d points over %(time_span)g s, "
          "%(sample_rate)g samples/s" % results)


if len(sys.argv) != 4 or sys.argv[2] not in ("record", "replay"):
    sys.exit(__doc__)
resource, mode, trace = sys.argv[1:4]
if mode == "record":
    with vqscope.Scope(resource) as scope:
        results = session(scope)
    with open(trace + ".json", "w") as f:
        json.dump(results, f)
    print("recorded %s into %s:" % (resource, trace))
    show(results)
else:
    with open(trace + ".json") as f:
        recorded = json.load(f)
    try:
        with replay(trace, strict=True) as played:
            with vqscope.Scope(resource) as scope:
                results = session(scope)
    except ReplayError as error:
        print("the script no longer does what was recorded:\n%s" % error)
        sys.exit(1)
    print("replayed %s from %s, %d mismatched:" % (resource, trace, played.mismatches))
    show(results)
    print("results %s the recording" % ("match" if results == recorded else "DIFFER FROM"))
    sys.exit(0 if results == recorded else 1)
