"""A vqscope-server started for a test: its address and token come from the line it prints,
its log lines are collected as they arrive, and every wait is for one exact line."""
import os
import re
import signal
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "python"))

# Only guards against a hang: every wait ends on the line it expects long before.
GUARD_SECONDS = 120


def _build_dir():
    library = os.environ.get("VQSCOPE_LIBRARY")
    return os.path.dirname(os.path.dirname(library)) if library else None


def locate(name, variable, relative):
    """A program of the build tree: from its variable, else next to the driver being tested."""
    if os.environ.get(variable):
        return os.environ[variable]
    build = _build_dir()
    path = os.path.join(build, relative) if build else None
    return path if path and os.path.exists(path) else None


def configure():
    """Sets VQSCOPE_RPC_PATH when the build tree has the generated modules; False without a server."""
    if not os.environ.get("VQSCOPE_RPC_PATH") and _build_dir():
        os.environ["VQSCOPE_RPC_PATH"] = os.path.join(_build_dir(), "server", "python")
    return locate("test server", "VQSCOPE_TEST_SERVER", os.path.join("tests", "vqscope-test-server")) is not None


def server_environment(env=None):
    """The environment of a server the tests start: in a ThreadSanitizer build its own report
    settings (VQSCOPE_SERVER_TSAN_OPTIONS), while the interpreter, whose gRPC core is not ours
    to check, reports nothing."""
    env = dict(os.environ if env is None else env)
    if os.environ.get("VQSCOPE_SERVER_TSAN_OPTIONS"):
        env["TSAN_OPTIONS"] = os.environ["VQSCOPE_SERVER_TSAN_OPTIONS"]
    return env


class ServerProcess:
    LINE = re.compile(r"vqscope-server listening on (\S+) token (\S+)")

    def __init__(self, *args, program=None, listen="127.0.0.1:0", env=None):
        program = program or locate("test server", "VQSCOPE_TEST_SERVER", os.path.join("tests", "vqscope-test-server"))
        self.proc = subprocess.Popen([program, "--listen", listen, *args], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=server_environment(env))
        first = self.proc.stdout.readline()
        self.log = []
        self.ended = False
        self._changed = threading.Condition()
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()
        m = self.LINE.match(first)
        if not m:
            self.proc.kill()
            self.proc.wait()
            self._reader.join(timeout=GUARD_SECONDS)
            raise RuntimeError("server did not start: %r %s" % (first, "".join(self.log)))
        self.address, self.token = m.group(1), m.group(2)

    def _read_log(self):
        for line in self.proc.stderr:
            with self._changed:
                self.log.append(line)
                self._changed.notify_all()
        with self._changed:
            self.ended = True
            self._changed.notify_all()

    def wait_for_log(self, pattern, start=0):
        """Blocks until a log line from index @p start on matches @p pattern (a regular
        expression); returns (match, index of the line)."""
        expression = re.compile(pattern)
        at = start
        with self._changed:
            while True:
                while at < len(self.log):
                    m = expression.search(self.log[at])
                    if m:
                        return m, at
                    at += 1
                if self.ended:
                    raise AssertionError("server ended without a line matching %r: %s" % (pattern, "".join(self.log)))
                if not self._changed.wait(timeout=GUARD_SECONDS):
                    raise AssertionError("no log line matching %r in %s" % (pattern, "".join(self.log)))

    def stop(self, sig=signal.SIGTERM):
        """Sends @p sig and waits for the exit; returns the exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        status = self.proc.wait(timeout=GUARD_SECONDS)
        self._reader.join(timeout=GUARD_SECONDS)
        return status

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
