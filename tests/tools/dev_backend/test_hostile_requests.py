"""The development backend against requests a web page in the user's browser, or any other
program on the machine, could send it: each is refused with its own status, and the sign-in
protocol stays usable for the program. Talks to the real backend on a free loopback port, over
raw sockets so that malformed framing (two Content-Length headers, no Host) can be sent."""
import json
import os
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

DEADLINE = 30.0
CLIENT = "sonvella-app/0.1.22"
INVITED = "ann@example.com"
OTHER = "zed@example.com"


def wait_for(condition, what, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(0.05)


class REPLY_T:
    def __init__(self, raw):
        head, _, self.body = raw.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.status = int(lines[0].split(" ")[1]) if lines[0].startswith("HTTP/") else 0
        self.headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:] if ":" in line]

    def header(self, name):
        return next((value for key, value in self.headers if key.lower() == name.lower()), None)

    def json(self):
        return json.loads(self.body.decode("utf-8"))


class BACKEND_T:
    """SonvellaDevBackend (env SONVELLA_DEV_BACKEND) on a free loopback port, its console in `folder`."""

    def __init__(self, folder, *args):
        self.console = os.path.join(folder, "console.log")
        self.process = None

        def started():
            probe = socket.socket()
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
            probe.close()
            self.process = subprocess.Popen(
                [os.environ["SONVELLA_DEV_BACKEND"], "--port", str(self.port), "--log", self.console] + list(args),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # Another program may have taken the port in between: then try another one.
            wait_for(lambda: self.process.poll() is not None or "listening on" in self.text(), "the backend")
            return self.process.poll() is None
        wait_for(started, "the backend on a free port")

    def text(self):
        try:
            with open(self.console, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def lines(self):
        return self.text().splitlines()

    def wait_for_match(self, pattern):
        return wait_for(lambda: next(filter(None, (re.search(pattern, l) for l in self.lines())), None),
                        "console line matching " + repr(pattern))

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()

    # --- requests -------------------------------------------------------------------------------
    def send(self, raw, ipv6=False):
        """Sends raw bytes and reads the reply until the backend closes the connection; with `ipv6`
        from an AF_INET6 socket, which reaches the backend's 127.0.0.1 as ::ffff:127.0.0.1."""
        if ipv6:
            sock = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
            sock.settimeout(DEADLINE)
            sock.connect(("::ffff:127.0.0.1", self.port))
        else:
            sock = socket.create_connection(("127.0.0.1", self.port), timeout=DEADLINE)
        with sock:
            try:
                sock.sendall(raw)
            except (BrokenPipeError, ConnectionResetError):
                pass  # refused before the body was read: the reply is already there
            received = b""
            try:
                while True:
                    chunk = sock.recv(65536)
                    if not chunk:
                        break
                    received += chunk
            except ConnectionResetError:
                pass
        return REPLY_T(received)

    def request(self, method, path, body=None, headers=None, extra=(), send_body=True, ipv6=False):
        """A request as the program sends it, with `headers` replacing (None: dropping) its own
        and `extra` header lines added as they are."""
        data = body if isinstance(body, bytes) else (json.dumps(body).encode() if body is not None else b"")
        fields = {"Host": "127.0.0.1:%d" % self.port}
        if method == "POST":
            fields.update({"Content-Type": "application/json", "Content-Length": str(len(data)),
                           "X-Sonvella-Client": CLIENT})
        fields.update(headers or {})
        lines = ["%s %s HTTP/1.1" % (method, path)]
        lines += ["%s: %s" % (k, v) for k, v in fields.items() if v is not None] + list(extra)
        return self.send(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + (data if send_body else b""), ipv6=ipv6)

    def post(self, path, body, **options):
        return self.request("POST", path, body, **options)

    def get(self, path, **options):
        return self.request("GET", path, **options)

    def request_code(self, email):
        return self.post("/launch/auth/request-code", {"email": email})

    def code_for(self, email, nth=1):
        """The code the console showed for `email` the nth time."""
        pattern = r"request-code: sign-in code for %s: (\d{6})$" % re.escape(email)
        return wait_for(lambda: (lambda found: found[nth - 1] if len(found) >= nth else None)(
            [m.group(1) for m in (re.search(pattern, l) for l in self.lines()) if m]), "code %d for %s" % (nth, email))


class BACKEND_TEST(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("SONVELLA_DEV_BACKEND"):
            self.skipTest("needs SonvellaDevBackend (env SONVELLA_DEV_BACKEND)")
        self.folder = tempfile.mkdtemp(prefix="sonvella_dev_backend_")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def start(self, *args):
        backend = BACKEND_T(self.folder, "--invite", INVITED, *args)
        self.addCleanup(backend.close)
        return backend


class HOSTILE_REQUESTS_TEST(BACKEND_TEST):
    def test_each_hostile_request_is_refused_with_its_status(self):
        backend = self.start()
        port = backend.port
        ask = {"email": INVITED}
        code = "/launch/auth/request-code"
        cases = [
            # name, method, path, body, options, status, error
            ("a page's own host name pointed at 127.0.0.1", "GET", "/", None,
             {"headers": {"Host": "attacker.example:%d" % port}}, 421, "misdirected_request"),
            ("the loopback address on another port", "POST", code, ask,
             {"headers": {"Host": "127.0.0.1:%d" % (port + 1)}}, 421, "misdirected_request"),
            ("no Host at all", "GET", "/launch/verify-token?token=x", None, {"headers": {"Host": None}}, 421, None),
            ("two Host headers", "GET", "/", None, {"extra": ["Host: attacker.example"]}, 421, None),
            ("a cross-site text/plain POST", "POST", code, ask, {"headers": {"Content-Type": "text/plain"}}, 415,
             "unsupported_media_type"),
            ("a cross-site form POST", "POST", code, b"email=ann%40example.com",
             {"headers": {"Content-Type": "application/x-www-form-urlencoded"}}, 415, None),
            ("a POST without Content-Type", "POST", code, ask, {"headers": {"Content-Type": None}}, 415, None),
            ("a body over the bound, announced", "POST", code, ask,
             {"headers": {"Content-Length": "1000000"}, "send_body": False}, 413, "body_too_large"),
            ("a body over the bound, sent", "POST", "/launch/auth/google/url", {"redirect_uri": "x" * 60000}, {},
             413, None),
            ("two different Content-Length headers", "POST", code, ask, {"extra": ["Content-Length: 5"]}, 400,
             "bad_framing"),
            ("a Content-Length that is not a number", "POST", code, ask, {"headers": {"Content-Length": "28, 28"}},
             400, "bad_framing"),
            ("a chunked body", "POST", code, b"1b\r\n" + json.dumps(ask).encode() + b"\r\n0\r\n\r\n",
             {"headers": {"Content-Length": None, "Transfer-Encoding": "chunked"}}, 400, "bad_framing"),
            ("a POST without Content-Length", "POST", code, b"", {"headers": {"Content-Length": None}}, 411,
             "length_required"),
            ("a GET with a body", "GET", "/launch/verify-token?token=x", None,
             {"extra": ["Content-Length: 2"], "body": b"{}"}, 400, "bad_framing"),
            ("no X-Sonvella-Client", "POST", code, ask, {"headers": {"X-Sonvella-Client": None}}, 400, "missing_client"),
            ("another client's X-Sonvella-Client", "POST", code, ask, {"headers": {"X-Sonvella-Client": "curl/8.0"}},
             400, "bad_client"),
            ("a CORS preflight", "OPTIONS", code, None,
             {"extra": ["Origin: http://attacker.example", "Access-Control-Request-Method: POST"]}, 405,
             "method_not_allowed"),
            ("a body that is not a JSON object", "POST", code, b"[\"ann@example.com\"]", {}, 400, "bad_request"),
            ("a body that is not JSON", "POST", code, b"{\"email\":", {}, 400, "bad_request"),
            ("an e-mail that is not a string", "POST", code, {"email": ["ann@example.com"]}, {}, 400, "bad_request"),
            ("a redirect URI over its bound", "POST", "/launch/auth/google/url", {"redirect_uri": "x" * 3000}, {},
             400, "bad_request"),
            ("an e-mail with a line break", "POST", code, {"email": "ann@example.com\nx"}, {}, 400, "invalid_email"),
            ("an unknown token", "GET", "/launch/verify-token?token=dev_guess", None, {}, 401, "invalid_token"),
            # The same requests as the program sends them still go through.
            ("localhost by name", "POST", code, {"email": OTHER},
             {"headers": {"Host": "localhost:%d" % port}}, 403, "not_invited"),
            ("JSON with a charset", "POST", code, {"email": OTHER},
             {"headers": {"Content-Type": "application/json; charset=utf-8"}}, 403, "not_invited"),
            # The program's own framing: JUCE repeats the Content-Length the program sets.
            ("the same Content-Length twice", "POST", code, {"email": OTHER},
             {"extra": ["Content-length: %d" % len(json.dumps({"email": OTHER}))]}, 403, "not_invited"),
        ]
        for name, method, path, body, options, status, error in cases:
            with self.subTest(name):
                options = dict(options)
                body = options.pop("body", body)
                reply = backend.request(method, path, body, **options)
                self.assertEqual(reply.status, status, reply.body[:200])
                if error is not None:
                    self.assertEqual(reply.json()["error"], error)
                self.assertEqual([k for k, _ in reply.headers if k.lower().startswith("access-control-")], [])
        self.assertNotIn("sign-in code for", backend.text())

    def test_no_page_serves_the_invite_list(self):
        backend = self.start("--invite", "bob@example.com")
        front = backend.get("/")
        self.assertEqual(front.status, 200)
        state = backend.post("/launch/auth/google/url", {}).json()["state"]
        consent = backend.get("/dev/google/authorize?state=" + state)
        self.assertEqual(consent.status, 200)
        for page in (front, consent):
            self.assertNotIn(b"ann@", page.body)
            self.assertNotIn(b"bob@", page.body)

    def test_a_flood_of_code_requests_is_cut_off(self):
        backend = self.start()
        # Three codes a minute for one address ...
        self.assertEqual([backend.request_code(INVITED).status for _ in range(4)], [200, 200, 200, 429])
        self.assertEqual(backend.request_code(INVITED).header("Retry-After"), "60")
        # ... and thirty code requests a minute from one client, whatever the address.
        statuses = [backend.request_code("n%d@example.com" % i).status for i in range(26)]
        self.assertEqual(statuses, [403] * 25 + [429])
        self.assertEqual(backend.request_code(INVITED).json()["error"], "rate_limited")
        # Google sign-ins started by one client are counted the same way.
        statuses = [backend.post("/launch/auth/google/url", {}).status for _ in range(31)]
        self.assertEqual(statuses, [200] * 30 + [429])

    def test_guessing_a_code_ends_after_five_wrong_codes(self):
        backend = self.start()
        challenge = backend.request_code(INVITED).json()["challenge_token"]
        right = backend.code_for(INVITED)
        wrong = "000000" if right != "000000" else "111111"

        def verify(code):
            return backend.post("/launch/auth/verify-code", {"email": INVITED, "code": code, "challenge_token": challenge})
        self.assertEqual([verify(wrong).json()["error"] for _ in range(5)], ["invalid_code"] * 5)
        refused = verify(right)
        self.assertEqual((refused.status, refused.json()["error"]), (401, "invalid_challenge"))

        # A new challenge signs in; the console never shows the token.
        challenge = backend.request_code(INVITED).json()["challenge_token"]
        signed_in = verify(backend.code_for(INVITED, 2)).json()
        self.assertEqual((signed_in["email"], signed_in["role"]), (INVITED, "tester"))
        token = signed_in["token"]
        self.assertEqual(backend.get("/launch/verify-token?token=" + token).status, 200)
        backend.wait_for_match(r"GET /launch/verify-token\?token=\(hidden\) -> 200$")
        self.assertNotIn(token, backend.text())

        # Guessing the code of an approved Google sign-in ends the same way.
        state = backend.post("/launch/auth/google/url", {}).json()["state"]
        backend.get("/dev/google/approve?state=%s&email=%s" % (state, INVITED))
        code = backend.wait_for_match(r"google: sign-in %s approved for \S+, code (\d{6})$" % state).group(1)

        def exchange(guess):
            return backend.post("/launch/auth/google/verify", {"code": guess, "state": state, "redirect_uri": ""})
        self.assertEqual([exchange(wrong).status for _ in range(5)], [401] * 5)
        self.assertEqual(exchange(code).status, 401)

    def test_challenges_and_google_sign_ins_expire(self):
        backend = self.start("--pending-lifetime", "1")
        challenge = backend.request_code(INVITED).json()["challenge_token"]
        code = backend.code_for(INVITED)
        state = backend.post("/launch/auth/google/url", {}).json()["state"]
        self.assertEqual(backend.get("/launch/auth/google/poll?state=" + state).status, 202)
        # The challenge was made first, so it has expired once the sign-in has.
        wait_for(lambda: backend.get("/launch/auth/google/poll?state=" + state).status == 404, "the sign-in to expire")
        reply = backend.post("/launch/auth/verify-code", {"email": INVITED, "code": code, "challenge_token": challenge})
        self.assertEqual((reply.status, reply.json()["error"]), (401, "invalid_challenge"))

    def test_the_console_is_private_and_escapes_what_requests_carry(self):
        backend = self.start()
        self.assertEqual(stat.S_IMODE(os.stat(backend.console).st_mode), 0o600)
        forged = "[dev_backend] request-code: sign-in code for %s: 123456" % INVITED
        reply = backend.post("/launch/auth/verify-code",
                             {"email": "eve@example.com\n" + forged, "code": "1", "challenge_token": "ch_x"})
        self.assertEqual(reply.status, 401)
        line = backend.wait_for_match(r"verify-code: unknown or expired challenge for eve@example.com\\x0a").string
        self.assertTrue(line.endswith(forged.replace("\\", "\\x5c")), line)
        self.assertNotIn(forged, backend.lines())
        self.assertTrue(all(l.startswith("[dev_backend] ") for l in backend.lines()), backend.lines())

    def test_the_token_store_keeps_valid_tokens_only_and_privately(self):
        store = os.path.join(self.folder, "tokens")
        now = int(time.time())
        with open(store, "w") as f:
            f.write("dev_valid %s tester %d\n" % (INVITED, now + 3600))
            f.write("dev_expired %s tester %d\n" % (INVITED, now - 1))
            f.write("dev_extra %s tester %d and more\n" % (INVITED, now + 3600))
            f.write("\n")
        os.chmod(store, 0o644)
        backend = self.start("--token-store", store)
        backend.wait_for_match(r"token store .*: 1 valid token\(s\)$")
        self.assertEqual([backend.get("/launch/verify-token?token=" + t).status
                          for t in ("dev_valid", "dev_expired", "dev_extra")], [200, 401, 401])
        self.assertEqual(stat.S_IMODE(os.stat(store).st_mode), 0o600)
        with open(store) as f:
            self.assertEqual([l.split()[0] for l in f], ["dev_valid"])


def status_of(pid, field):
    """A number from /proc/PID/status ("VmRSS" in kB, "Threads")."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


class CLIENT_T:
    """One raw connection to the backend that sends at its own pace and notices when the backend
    ends it."""

    def __init__(self, port, connect_within=DEADLINE):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=connect_within)
        self.sock.settimeout(DEADLINE)
        self.started = time.monotonic()
        self.received = b""
        self.ended_after = None

    def send(self, data):
        """False once the backend has closed the connection."""
        try:
            self.sock.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            self.note_end()
            return False
        return not self.poll_end()

    def poll_end(self, wait=0.0):
        """True once the backend has closed the connection; keeps what it sent."""
        if self.ended_after is not None:
            return True
        self.sock.settimeout(wait)
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    self.note_end()
                    return True
                self.received += chunk
        except (socket.timeout, BlockingIOError):
            return False
        except ConnectionResetError:
            self.note_end()
            return True
        finally:
            self.sock.settimeout(DEADLINE)

    def note_end(self):
        if self.ended_after is None:
            self.ended_after = time.monotonic() - self.started

    def status(self):
        return REPLY_T(self.received).status

    def close(self):
        self.sock.close()


class SLOW_AND_FLOODING_CLIENTS_TEST(BACKEND_TEST):
    """Local clients that send without end, trickle their requests or open connections by the
    hundred: each is ended within the backend's bounds (a head of 8 KiB, 5 s for a whole request,
    32 connections), its memory stays flat and other clients are still served. Each case prints
    its figures."""

    HEAD_LIMIT = 8192
    REQUEST_TIME = 5.0
    MAX_CONNECTIONS = 32
    # Growth of the backend's resident memory that any one case may cause, in kB.
    MEMORY_SLACK_KB = 16 * 1024

    def baseline(self, backend):
        self.assertEqual(backend.get("/").status, 200)
        return status_of(backend.process.pid, "VmRSS")

    def report(self, name, **figures):
        print("\n  %-45s %s" % (name, "  ".join("%s=%s" % item for item in figures.items())), flush=True)

    def test_a_request_head_is_bounded_in_bytes(self):
        backend = self.start()
        host = ("Host: 127.0.0.1:%d\r\n" % backend.port).encode()
        cases = [
            # name, what opens the request, what is sent again and again after it
            ("header lines without end", b"GET / HTTP/1.1\r\n" + host, b"X-Filler: abcdefghijklmnopqrstuvwxyz\r\n" * 100),
            ("a request line without end", b"GET /", b"a" * 4096),
            ("a header line without end", b"GET / HTTP/1.1\r\n" + host + b"X-Filler: ", b"a" * 4096),
        ]
        for name, opening, filler in cases:
            with self.subTest(name):
                before = self.baseline(backend)
                client = CLIENT_T(backend.port)
                sent = len(opening)
                client.send(opening)
                # A flood of 5 s at most: the old server grew by hundreds of megabytes a second.
                while time.monotonic() - client.started < 5 and client.send(filler):
                    sent += len(filler)
                client.poll_end(wait=DEADLINE)
                grown = status_of(backend.process.pid, "VmRSS") - before
                client.close()
                self.report(name, ended_after_s="%.2f" % (client.ended_after or -1), sent_kb=sent // 1024, rss_growth_kb=grown)
                self.assertIsNotNone(client.ended_after)
                self.assertLess(client.ended_after, 3.0)
                self.assertLess(grown, self.MEMORY_SLACK_KB)
                backend.wait_for_match(r"dropped the connection from 127\.0\.0\.1:\d+: its head is over %d bytes$" % self.HEAD_LIMIT)
        # A head of everyday size still goes through, and so does a full one just under the bound.
        self.assertEqual(backend.get("/", extra=["X-Filler: " + "a" * 7000]).status, 200)

    def test_a_request_must_arrive_whole_in_time(self):
        backend = self.start()
        head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % backend.port
        body = json.dumps({"email": INVITED}).encode()
        post = ("POST /launch/auth/request-code HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                "X-Sonvella-Client: %s\r\nContent-Length: %d\r\n\r\n" % (backend.port, CLIENT, len(body))).encode()
        cases = [
            # name, sent at once, then trickled one byte a second (well within the 5 s a read may take)
            ("the request line trickled", b"", head.encode() + b"\r\n"),
            ("header lines trickled", head.encode(), b"X-Filler: " + b"a" * 100 + b"\r\n\r\n"),
            ("the body trickled", post, body),
        ]
        before = self.baseline(backend)
        clients = [(name, CLIENT_T(backend.port), opening, trickle) for name, opening, trickle in cases]
        for _, client, opening, _ in clients:
            client.send(opening)
        # Tick n comes every quarter second; byte n // 4 of each trickle goes out on every fourth (a
        # late wake-up only delays the next tick).
        for n in range(int(self.REQUEST_TIME * 4 * 3)):
            for _, client, _, trickle in clients:
                if n % 4 == 0 and n // 4 < len(trickle) and client.ended_after is None:
                    client.send(trickle[n // 4:n // 4 + 1])
            if all(client.poll_end() for _, client, _, _ in clients):
                break
            time.sleep(max(0.0, clients[0][1].started + (n + 1) * 0.25 - time.monotonic()))
        for name, client, _, _ in clients:
            with self.subTest(name):
                client.poll_end(wait=DEADLINE)
                self.report(name, ended_after_s="%.2f" % (client.ended_after or -1))
                client.close()
                self.assertIsNotNone(client.ended_after)
                self.assertGreater(client.ended_after, self.REQUEST_TIME - 1.0)
                self.assertLess(client.ended_after, self.REQUEST_TIME + 3.0)
        self.assertEqual(len([l for l in backend.lines() if re.search(r"dropped the connection from .*: it did not arrive within 5000 ms$", l)]), 3)
        self.assertLess(status_of(backend.process.pid, "VmRSS") - before, self.MEMORY_SLACK_KB)
        self.assertNotIn("sign-in code for", backend.text())

    def test_slow_clients_leave_room_for_others(self):
        backend = self.start()
        self.baseline(backend)
        slow = [CLIENT_T(backend.port) for _ in range(10)]
        request_line = ("GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % backend.port).encode()
        latencies = []
        start = time.monotonic()
        for n in range(12):
            # Period n: each slow client sends its next byte, then one request as the program sends it.
            for client in slow:
                client.send(request_line[n:n + 1])
            asked = time.monotonic()
            status = backend.get("/launch/verify-token?token=dev_x").status
            latencies.append(time.monotonic() - asked)
            self.assertEqual(status, 401)
            time.sleep(max(0.0, start + (n + 1) * 0.5 - time.monotonic()))
        for client in slow:
            client.close()
        latencies.sort()
        self.report("ten slow clients, requests every 0.5 s", median_s="%.3f" % latencies[len(latencies) // 2],
                    max_s="%.3f" % latencies[-1])
        self.assertLess(latencies[-1], 2.0)

    def test_connections_over_the_cap_are_refused_at_once(self):
        backend = self.start()
        before = self.baseline(backend)
        threads_before = status_of(backend.process.pid, "Threads")
        # The idle ones arrive together while the backend cannot accept them (stopped, as a busy
        # machine holds it back now and then): the kernel keeps every handshake for it, so none
        # waits for a retry of its own, which would come after the first ones' time is up.
        os.kill(backend.process.pid, signal.SIGSTOP)
        try:
            idle = [CLIENT_T(backend.port, connect_within=2.0) for _ in range(self.MAX_CONNECTIONS)]
        finally:
            os.kill(backend.process.pid, signal.SIGCONT)
        # The backend accepts the idle ones from now on and drops them when their time is up, no
        # sooner than REQUEST_TIME from now: the flood must be over by then, or its connections would
        # take the freed slots and each wait out its own time. A machine that stalls long enough to
        # leave no time for the flood sends fewer connections, never hangs.
        slots_free_at = time.monotonic() + self.REQUEST_TIME - 0.5

        # Once all slots are taken (the backend has accepted them all), every further connection
        # gets its 503 at once, however many come.
        def refused():
            probe = CLIENT_T(backend.port)
            ended = probe.poll_end(wait=1.0)
            probe.close()
            return ended
        wait_for(refused, "the connection cap to be reached")
        flood = []
        start = time.monotonic()
        while len(flood) < 500 and time.monotonic() < slots_free_at:
            client = CLIENT_T(backend.port)
            client.poll_end(wait=DEADLINE)
            flood.append(client)
            client.close()
        flood_s = time.monotonic() - start
        grown = status_of(backend.process.pid, "VmRSS") - before
        threads = status_of(backend.process.pid, "Threads")
        slowest = max((client.ended_after for client in flood), default=0.0)
        self.report("%d connections over the cap" % len(flood), all_refused_in_s="%.2f" % flood_s,
                    slowest_refusal_s="%.3f" % slowest, rss_growth_kb=grown, threads="%d->%d" % (threads_before, threads))
        self.assertTrue(all(client.status() in (503, 0) for client in flood))
        self.assertGreater(len([client for client in flood if client.status() == 503]), 0.8 * len(flood))
        self.assertLess(slowest, 2.0)
        self.assertLess(grown, self.MEMORY_SLACK_KB)
        self.assertLessEqual(threads, self.MAX_CONNECTIONS + 4)
        backend.wait_for_match(r"refused a connection \(\d+ so far\): 32 are open already$")
        # The idle ones are dropped when their time is up, and the backend serves again.
        for client in idle:
            self.assertTrue(client.poll_end(wait=self.REQUEST_TIME + 5.0))
            client.close()
        self.assertEqual(backend.get("/").status, 200)

    def test_another_accounts_flood_does_not_spend_the_programs_limits(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run a client as another account")
        backend = self.start()
        # Another account on the machine asks for codes and starts Google sign-ins until refused.
        read_end, write_end = os.pipe()
        child = os.fork()
        if child == 0:
            try:
                os.close(read_end)
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
                codes = [backend.request_code("n%d@example.com" % i).status for i in range(31)]
                starts = [backend.post("/launch/auth/google/url", {}).status for _ in range(31)]
                os.write(write_end, json.dumps([codes, starts]).encode())
            finally:
                os._exit(0)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            output = pipe.read()
        os.waitpid(child, 0)
        codes, starts = json.loads(output)
        self.assertEqual((codes[-1], starts[-1]), (429, 429))
        backend.wait_for_match(r"google/url: too many sign-ins started from uid 65534; refused$")
        # The program, running as this account, is still served.
        self.assertEqual(backend.request_code(INVITED).status, 200)
        self.assertEqual(backend.post("/launch/auth/google/url", {}).status, 200)

    def test_a_client_over_ipv6_spends_its_accounts_limit(self):
        try:
            socket.socket(socket.AF_INET6, socket.SOCK_STREAM).close()
        except OSError as error:
            self.skipTest("no IPv6 sockets here: %s" % error)
        backend = self.start()
        # One process starts Google sign-ins over both kinds of socket: one limit for its account,
        # not a second one shared by every client the backend could not attribute.
        statuses = [backend.post("/launch/auth/google/url", {}, ipv6=i % 2 == 1).status for i in range(31)]
        self.assertEqual(statuses, [200] * 30 + [429])
        refused = backend.wait_for_match(r"google/url: too many sign-ins started from (.+); refused$")
        self.assertEqual(refused.group(1), "uid %d" % os.getuid())


class CHOSEN_FAILURES_TEST(BACKEND_TEST):
    def test_a_route_answers_with_the_failure_chosen_for_it(self):
        backend = self.start("--fail", "/launch/auth/request-code=503*1",
                             "--fail", "/launch/auth/google/url=not-json",
                             "--fail", "/launch/verify-token=slow:1500")
        backend.wait_for_match(r"chosen failures: ")

        first = backend.request_code(INVITED)
        self.assertEqual(first.status, 503)
        self.assertRaises(ValueError, first.json)
        self.assertIn("challenge_token", backend.request_code(INVITED).json())   # only the first one failed

        not_json = backend.post("/launch/auth/google/url", {})
        self.assertEqual(not_json.status, 200)
        self.assertRaises(ValueError, not_json.json)

        start = time.monotonic()
        self.assertEqual(backend.get("/launch/verify-token?token=dev_x").status, 401)
        self.assertGreaterEqual(time.monotonic() - start, 1.5)

        # The request checks come first: a failing route still refuses what it would refuse.
        self.assertEqual(backend.post("/launch/auth/google/url", {}, headers={"Content-Type": "text/plain"}).status, 415)

    def test_a_malformed_choice_stops_the_backend_at_start(self):
        for rule in ("/launch/auth/request-code=404", "request-code=500", "/launch/verify-token=slow:x",
                     "/launch/verify-token=500*0"):
            with self.subTest(rule):
                result = subprocess.run([os.environ["SONVELLA_DEV_BACKEND"], "--fail", rule],
                                        capture_output=True, text=True, timeout=DEADLINE)
                self.assertEqual(result.returncode, 2)
                self.assertIn("bad --fail", result.stderr)


if __name__ == "__main__":
    unittest.main()
