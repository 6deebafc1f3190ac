"""The panel's HTTP transport: Debian's waitress, with the limits a panel on a shared machine
needs and waitress does not set by itself.

waitress already parses requests strictly (a Content-Length that is not a plain number is a
400; a body over the limit is a 413 answered from the headers, without reading the body, and
the connection is closed after it), decodes chunked bodies, reads every body completely before
the application sees the request (so a refused request never leaves its body to be parsed as
the next one), buffers replies so that a worker thread is free once the reply is written, and
stops reading from a connection while its reply is unsent (a client that pipelines requests
and never reads costs one buffered reply). What is added here:

- a request's headers must arrive within `header_timeout` seconds of its first byte, and its
  body at `min_body_rate` bytes per second after that (a slow client is dropped, not waited for);
- a reply that makes no progress for `send_timeout` seconds drops the connection, also while a
  worker is waiting to write more of it;
- each request is screened by the application as soon as its headers are in, before its body
  is read: a refusal (no token, a body too large for its request) is answered at once and the
  body is never taken; a request that carries the token marks its connection as the owner's;
- a body may be given a cap on its lines, counted as it arrives: the request is refused the
  moment the cap is passed, not after the whole body has been buffered;
- at the connection limit the oldest connection that has not yet carried a request with the
  token is closed to make room, so that a flood of idle connections cannot lock the owner out;
  only when every connection is the owner's are further ones refused at once with a 503;
- one line on the log for every malformed request and dropped connection, never a traceback.
"""
import logging
import socket
import threading
import time

from waitress import wasyncore
from waitress.adjustments import Adjustments
from waitress.channel import HTTPChannel
from waitress.parser import HTTPRequestParser
from waitress.server import TcpWSGIServer
from waitress.task import ErrorTask
from waitress.utilities import BadRequest, Error, InternalServerError, RequestEntityTooLarge

BUSY = (b"HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 38\r\n"
        b"Connection: close\r\n\r\ntoo many connections, try again later\n")


class Limits:
    """The time-outs and bounds of the transport (seconds, bytes, connections)."""

    def __init__(self, header_timeout=5.0, min_body_rate=64 << 10, idle_timeout=30, send_timeout=10.0,
                 connections=256, backlog=1024, max_body=256 << 20, threads=8, max_json=1 << 20,
                 max_rows=1 << 25):
        self.header_timeout = header_timeout
        self.min_body_rate = min_body_rate
        self.idle_timeout = idle_timeout
        self.send_timeout = send_timeout
        self.connections = connections
        self.backlog = backlog
        self.max_body = max_body    # the largest body of all (an uploaded file)
        self.threads = threads
        self.max_json = max_json    # the largest body of any other request
        self.max_rows = max_rows    # rows of numbers an uploaded file may hold


class Screening:
    """What the application makes of a request from its headers alone: whether it carries the
    owner's token, a refusal to answer at once (its body unread), and caps on the bytes and the
    lines of its body (None: no cap on lines, the transport's largest body for bytes)."""

    __slots__ = ("owner", "refusal", "max_bytes", "max_lines")

    def __init__(self, owner=False, refusal=None, max_bytes=None, max_lines=None):
        self.owner = owner
        self.refusal = refusal
        self.max_bytes = max_bytes
        self.max_lines = max_lines


class Refusal(Error):
    """A request refused before its body was read: answered with the application's own reply
    (status, headers, body), and the connection closed after it."""

    def __init__(self, code, reason, body, headers=(), note=True):
        super().__init__(body)
        self.code = code
        self.reason = reason
        self.headers = list(headers)
        self.note = note  # one line on the log (refusals a flood would repeat are left out)

    def to_response(self):
        return "%d %s" % (self.code, self.reason), list(self.headers), self.body


class _ErrorTask(ErrorTask):
    """A request waitress refused while parsing it: one line on the log."""

    def execute(self):
        error = self.request.error
        if not isinstance(error, Refusal):
            self.channel.server.note("%s: %d %s (%s)" % (self.channel.peer, error.code, error.reason, error.body))
        elif error.note:
            self.channel.server.note("%s: %d %s (%s)" % (self.channel.peer, error.code, error.reason,
                                                          error.note if isinstance(error.note, str) else "refused"))
        super().execute()


class _Parser(HTTPRequestParser):
    """waitress's request parser, with the application's screening once the headers are in and
    the caps on the body's bytes and lines applied as it arrives."""

    screened = False
    max_bytes = None
    max_lines = None
    lines = 0

    def __init__(self, adj, channel=None):
        super().__init__(adj)
        self.channel = channel

    def received(self, data):
        if self.completed:
            return 0
        if not self.headers_finished:
            consumed = super().received(data)
            if self.headers_finished and not self.screened and self.error is None and not self.empty:
                self.screened = True
                refusal = self._screen()
                if refusal is not None:
                    return self._refuse(refusal, data)
            return consumed
        consumed = super().received(data)
        if self.error is None and consumed:
            server = self.channel.server
            # A chunked body's length is known only as it comes (its framing counted too).
            if self.body_bytes_received > self.max_bytes:
                return self._refuse(server.too_large(self, self.max_bytes), data)
            if self.max_lines is not None:
                body = data[:consumed]
                # Lines end in LF, CR LF or a lone CR: the larger count bounds them all.
                self.lines += max(body.count(b"\n"), body.count(b"\r"))
                if self.lines > self.max_lines:
                    return self._refuse(server.too_many_lines(self, self.max_lines), data)
        return consumed

    def _screen(self):
        """The application's judgement of the headers: a refusal, or None with the caps set."""
        server = self.channel.server
        try:
            screening = server.screen(self) or Screening()
        except Exception as exc:  # a fault of the application: one line, and a 500 for the request
            server.note("%s: internal error while screening a request: %s: %s" % (self.channel.peer,
                                                                                  type(exc).__name__, exc))
            return InternalServerError("the request could not be screened")
        if screening.owner:
            self.channel.owner = True
        if screening.refusal is not None:
            return screening.refusal
        self.max_bytes = server.limits.max_body if screening.max_bytes is None else screening.max_bytes
        self.max_lines = screening.max_lines
        if self.content_length > self.max_bytes:
            return server.too_large(self, self.max_bytes)
        if self.max_lines is not None and self.chunked:
            # Chunk framing would be counted as lines: a body with a cap on them gives its length.
            return server.length_required(self)
        return None

    def _refuse(self, refusal, data):
        """Ends the request with @p refusal and takes the rest of @p data with it: what follows
        is the refused body, never a request of its own, and nothing more is read after it."""
        self.error = refusal
        self.completed = True
        self.expect_continue = False
        if self.body_rcv is not None:
            self.body_rcv.getbuf().close()  # what was buffered of the body goes at once
        return len(data)


class _Channel(HTTPChannel):
    error_task_class = _ErrorTask
    request_started = None  # monotonic time of the first byte of the request being received
    request_bytes = 0
    owner = False  # a request with the owner's token came on this connection

    def __init__(self, server, sock, addr, adj, map=None):
        super().__init__(server, sock, addr, adj, map)
        self.parser_class = lambda adj: _Parser(adj, self)
        self.serial = server.next_serial()  # the order of acceptance
        self.dropping = False  # a close is queued for the loop
        self.peer = "%s:%s" % (addr[0], addr[1]) if isinstance(addr, tuple) else str(addr)
        self.request_started = time.monotonic()  # a connection must send its first request in time too
        self.send_progress = self.request_started  # when the client last took reply bytes, or owed none

    def received(self, data):
        if data and self.request is None:
            self.request_started = time.monotonic()
            self.request_bytes = 0
        self.request_bytes += len(data)
        done = super().received(data)
        if self.request is None:
            self.request_started = None
        return done

    def _flush_some(self, do_close=True):
        sent = super()._flush_some(do_close)
        if sent:
            self.send_progress = time.monotonic()
        return sent

    def overdue(self, now, limits):
        """Why the connection should be dropped now, or None."""
        # The send clock runs only while a reply is owed, and only bytes the client takes stop
        # it: not waitress's last_activity, which every request it finishes serving renews, so
        # that a client pipelining requests it never reads would be kept for as long as it
        # keeps the server busy.
        if not self.total_outbufs_len:
            self.send_progress = now
        elif now - self.send_progress > limits.send_timeout:
            return "the client read nothing of its reply for %g s" % limits.send_timeout
        started = self.request_started
        if started is None or self.requests:
            return None  # idle between requests (waitress's idle time-out applies) or being served
        elapsed = now - started
        request = self.request
        if request is None or not request.headers_finished:
            if elapsed > limits.header_timeout:
                return "request headers not complete within %g s" % limits.header_timeout
            return None
        if elapsed > limits.header_timeout and \
                self.request_bytes < limits.min_body_rate * (elapsed - limits.header_timeout):
            return "request body slower than %d bytes/s" % limits.min_body_rate
        return None


class Server(TcpWSGIServer):
    channel_class = _Channel

    def __init__(self, app, host, port, limits, log):
        self.limits = limits
        self.log = log
        self.refused = 0
        self.evicted = 0
        self._serial = 0
        self._last_refusal_note = 0.0
        self._last_eviction_note = 0.0
        adj = Adjustments(host=host, port=port, threads=limits.threads, backlog=limits.backlog,
                          connection_limit=limits.connections, channel_timeout=int(limits.idle_timeout),
                          # The screening caps every body (see _Parser): waitress's own cap never acts.
                          cleanup_interval=1, max_request_body_size=1 << 62,
                          log_socket_errors=False, expose_tracebacks=False, ident="vqscope-panel",
                          clear_untrusted_proxy_headers=False, asyncore_loop_timeout=1,
                          asyncore_use_poll=True)
        self._state_lock = threading.Lock()
        self._state = _NEW
        self._loop_thread = None
        self._finish = False
        self._closed = threading.Event()
        self._trigger_lock = threading.Lock()
        self._trigger_closed = False
        super().__init__(app, adj=adj)

    def note(self, line):
        self.log(line)

    def next_serial(self):
        self._serial += 1  # only the loop thread accepts
        return self._serial

    # The application's side of the screening (see Screening) and its replies for the caps;
    # an application without them refuses nothing early and gets waitress's plain replies.
    def screen(self, request):
        """@p request: the parser, headers complete, body unread. A Screening or None."""
        screen = getattr(self.application, "screen", None)
        return screen(request) if screen is not None else None

    def too_large(self, request, limit):
        reply = getattr(self.application, "too_large", None)
        return reply(request, limit) if reply is not None else RequestEntityTooLarge("exceeds %d bytes" % limit)

    def length_required(self, request):
        reply = getattr(self.application, "length_required", None)
        return reply(request) if reply is not None else BadRequest("a body with a cap on its lines gives its length")

    def too_many_lines(self, request, limit):
        reply = getattr(self.application, "too_many_lines", None)
        return reply(request, limit) if reply is not None else RequestEntityTooLarge("more than %d lines" % limit)

    # Accept every connection: those over the limit get a 503 at once rather than a wait in the
    # backlog that a client cannot tell from a hung server.
    def readable(self):
        now = time.time()
        if now >= self.next_channel_cleanup:
            self.next_channel_cleanup = now + self.adj.cleanup_interval
            self.maintenance(now)
        return self.accepting

    def handle_accept(self):
        if len(self.active_channels) < self.limits.connections:
            super().handle_accept()
            return
        victim = self._eviction_candidate()
        if victim is not None:
            # The new connection first, the old one closed after: the new socket cannot take
            # the closed one's descriptor number while this round of the poll still names it.
            super().handle_accept()
            victim.dropping = True
            victim.handle_close()
            self.evicted += 1
            now = time.monotonic()
            if now - self._last_eviction_note > 5:
                self._last_eviction_note = now
                self.note("connection limit of %d reached: closing the oldest connections that carried no "
                          "request with the token (%d so far)" % (self.limits.connections, self.evicted))
            return
        try:
            accepted = self.accept()
        except OSError:
            return
        if accepted is None:
            return
        conn, addr = accepted
        try:
            conn.setblocking(False)
            conn.send(BUSY)
            conn.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        conn.close()
        self.refused += 1
        now = time.monotonic()
        if now - self._last_refusal_note > 5:  # one line per burst, not per connection
            self._last_refusal_note = now
            self.note("connection limit of %d reached: refusing new connections (%d so far)"
                      % (self.limits.connections, self.refused))

    def _eviction_candidate(self):
        """The oldest connection that has carried no request with the owner's token."""
        candidates = [c for c in self.active_channels.values() if not c.owner and not c.dropping]
        return min(candidates, key=lambda c: c.serial) if candidates else None

    def maintenance(self, now):
        super().maintenance(now)
        mono = time.monotonic()
        for channel in list(self.active_channels.values()):
            if channel.dropping:
                continue
            reason = channel.overdue(mono, self.limits)
            if reason:
                channel.dropping = True
                self.note("%s: dropped: %s" % (channel.peer, reason))
                # Closed rather than marked: a connection whose client reads nothing never
                # becomes writable, so a mark would never be acted on. Not closed here, though:
                # this runs while the loop gathers descriptors to poll, which must not see one
                # closed under it; the trigger runs the close in the loop after the poll returns.
                # A worker waiting to write more of its reply is woken and gives up.
                self.pull_trigger(channel.handle_close)

    def connections(self):
        return len(self.active_channels)

    # ---- running and stopping ----
    #
    # Every descriptor is closed in the loop's own thread, and only once nothing else can touch
    # it: the trigger's pipe last, after every worker thread has exited (a worker wakes the loop
    # through it when a reply is ready) and after the loop has stopped polling. A descriptor
    # closed under a live worker or a polling loop is not merely an error: its number is reused
    # by the next socket or pipe the process opens, and a late write lands there.

    def pull_trigger(self, thunk=None):
        """Wakes the loop (running @p thunk in it first); nothing once the trigger is closed."""
        with self._trigger_lock:
            if self._trigger_closed:
                return False
            self.trigger.pull_trigger(thunk)
            return True

    def run(self):
        """Serves until stop(); returns at once if stop() came first."""
        with self._state_lock:
            if self._state != _NEW:
                return
            self._state = _RUNNING
            self._loop_thread = threading.get_ident()
        poll = wasyncore.poll2 if self.adj.asyncore_use_poll else wasyncore.poll
        try:
            while not self._finish:
                poll(self.adj.asyncore_loop_timeout, self._map)
        finally:
            self._close_everything()
            self._closed.set()

    def stop(self):
        """Stops serving, from any thread but the loop's, and returns once the loop has ended,
        every worker has exited and every descriptor is closed. Requests being served finish
        their driver work; their connections are closed at once, so no reply is sent."""
        if threading.get_ident() == self._loop_thread:
            raise RuntimeError("stop() would wait for the very loop that calls it")
        with self._state_lock:
            state = self._state
            if state == _NEW or state == _RUNNING:
                self._state = _STOPPING
        if state == _NEW:  # run() never started and now never will: nothing to race with
            self._close_everything()
            self._closed.set()
            return
        if state == _STOPPING:
            self._closed.wait()
            return
        self.pull_trigger(self._disconnect_all)
        self._retire_workers()
        self._finish = True
        self.pull_trigger()
        self._closed.wait()

    def close(self):
        """waitress's name for stop()."""
        self.stop()

    def _disconnect_all(self):
        """In the loop: no new connections, and every open one closed. handle_close also wakes
        a worker waiting to hand the loop more of a reply, which then gives up."""
        self.accepting = False
        wasyncore.dispatcher.close(self)
        for channel in list(self.active_channels.values()):
            channel.handle_close()

    def _retire_workers(self):
        """Returns once every worker thread has left: a worker busy with a request ends it
        first (driver work is never cut short), and queued requests are cancelled."""
        tasks = self.task_dispatcher
        tasks.set_thread_count(0)
        with tasks.lock:
            while tasks.threads:
                tasks.thread_exit_cv.wait()
            while tasks.queue:
                tasks.queue.popleft().cancel()

    def _close_everything(self):
        """After the loop has stopped polling (or where it never ran)."""
        self.accepting = False
        for channel in list(self.active_channels.values()):
            channel.handle_close()
        if self.socket is not None:
            wasyncore.dispatcher.close(self)
        with self._trigger_lock:
            self._trigger_closed = True
            self.trigger.close()

    def handle_close(self):
        # An error on the listening socket: it is closed, the loop and its connections go on.
        self.accepting = False
        wasyncore.dispatcher.close(self)


_NEW, _RUNNING, _STOPPING = "new", "running", "stopping"


def quiet_waitress_logger():
    """waitress logs through the "waitress" logger; the panel reports what matters itself."""
    logger = logging.getLogger("waitress")
    logger.setLevel(logging.ERROR)
    logger.propagate = False
    if not logger.handlers:
        handler = logging.StreamHandler()
        handler.setFormatter(logging.Formatter("vqscope-panel: %(message)s"))
        logger.addHandler(handler)
