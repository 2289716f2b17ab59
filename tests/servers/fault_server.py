#!/usr/bin/env python3
"""A small POP3 server that misbehaves on purpose, one port per scenario: the things well-behaved
servers don't do (stalls, drops inside an answer, lines without end, bad counts, locked mailboxes,
refused or untrusted TLS, missing CAPA/TOP/UIDL). Otherwise it is a correct RFC 1939 server over the
messages in its scenario's folder (file names sorted; the name is the UIDL; DELE+QUIT removes files).

Every session is logged to LOGS/<scenario>.log, one line per event ("S3 C USER fault" for a command,
"S3 P TOP 2 0" for one that arrived together with the next, "S3 pipelined USER" for a pipelining
violation, "S3 sent RETR 5120" once a whole multi-line answer is out, "S3 deleted <uid>", "S3 resumed TLSv1.2" after
"S3 tls" when the client resumed an earlier TLS session), so that
tests can see what the client sent and read.

The IMAP scenarios (imap_faults.py) listen beside the POP3 ones.

Run by servers.py; writes PORTS (JSON: scenario -> [host, port]) once every listener is up.
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import threading
import time

from imap_faults import IMAP_SCENARIOS, ImapSession
from line_session import STALL_SECONDS, Closed, LineSession, append_line

USER, PASSWORD = "fault", "fault-secret"
DRIP_SECONDS, DRIP_BYTES = 2, 45

BASE = {"capa": ["TOP", "UIDL", "USER", "PIPELINING", "RESP-CODES", "AUTH-RESP-CODE"], "top": True, "uidl": True}

SCENARIOS = {
    # Well-behaved: USER/PASS in the clear, pipelining allowed.
    "plain": {},
    # Answers sent a few bytes at a time: every line and terminator split across reads.
    "trickle": {"trickle": True},
    "no-pipelining": {"capa": ["TOP", "UIDL", "USER"]},
    "no-capa": {"capa": None},
    "no-top": {"capa": ["UIDL", "USER", "PIPELINING"], "top": False},
    "no-uidl": {"capa": ["TOP", "USER", "PIPELINING"], "uidl": False},
    "bare": {"capa": None, "top": False, "uidl": False},
    "stall-greeting": {"greeting": "stall"},
    "endless-greeting": {"greeting": "endless"},
    "endless-line-stall": {"greeting": "endless-stall"},
    "stall-in-uidl": {"stall_in": "UIDL"},
    "drop-in-uidl": {"drop_in": "UIDL"},
    "drop-in-top": {"drop_in": "TOP"},
    "drop-in-retr": {"drop_in": "RETR"},
    "stat-negative": {"stat": "+OK -3 300"},
    "stat-absurd": {"stat": "+OK 4000000000 0"},
    "stat-garbage": {"stat": "+OK many messages"},
    "stat-mismatch": {"stat_extra": 2},
    "in-use": {"login_error": "-ERR [IN-USE] Mailbox is locked by another POP3 session"},
    "login-delay": {"login_error": "-ERR [LOGIN-DELAY] Wait 15 minutes between logins"},
    "sys-temp": {"login_error": "-ERR [SYS/TEMP] Storage is down, try later"},
    "locked-no-code": {"login_error": "-ERR Unable to lock maildrop"},
    # QUIT refused after DELE: the messages stay (RFC 1939 lets the update fail).
    "quit-refused": {"quit": "refuse"},
    "stls-refused": {"capa": BASE["capa"] + ["STLS"], "stls": "refuse"},
    "stls-untrusted": {"capa": BASE["capa"] + ["STLS"], "stls": "untrusted"},
    "stls-good": {"capa": BASE["capa"] + ["STLS"], "stls": "good"},
    "stls-inject": {"capa": BASE["capa"] + ["STLS"], "stls": "inject"},
    # Implicit TLS on port 995 of an address of their own (the library uses TLS on port 995 only).
    "tls-good": {"implicit_tls": "good"},
    "tls-untrusted": {"implicit_tls": "untrusted"},
    "tls-expired": {"implicit_tls": "expired"},
    "tls-wrongname": {"implicit_tls": "wrongname"},
    # Certificates naming a CRL: served by this process (one of them listed there), or out of reach.
    "tls-revoked": {"implicit_tls": "revoked"},
    "tls-crl-good": {"implicit_tls": "crl-good"},
    "tls-crl-offline": {"implicit_tls": "crl-offline"},
    "tls-crl-stall": {"implicit_tls": "crl-stall"},
    # Certificates whose revocation server the test runs itself (servers.env: own_crl_port,
    # silent_crl_port): one listed in the CRL the test serves, one whose CRL it never answers.
    "tls-revoked-alone": {"implicit_tls": "revoked-alone"},
    "tls-crl-silent": {"implicit_tls": "crl-silent"},
    # A TLS record header, then one byte of it every DRIP_SECONDS: each read gets a byte well within
    # any per-read timeout, and the record never ends. In the handshake, or after it (the greeting).
    "tls-drip-handshake": {"implicit_tls": "drip-handshake"},
    "tls-drip-record": {"implicit_tls": "drip-record"},
}

class Session(LineSession):
    def __init__(self, sock, name, behaviour, options):
        super().__init__(sock, name, options)
        self.b = dict(BASE, **behaviour)
        self.logged_in = False
        self.messages = []  # (uid, path, data with CRLF)
        self.deleted = set()
        self.trickle = self.b.get("trickle", False)

    # -- plumbing ---------------------------------------------------------------------------------
    def drip(self, sock, header):
        """Sends a record header and then its body one byte at a time, slowly, and gives up after
        DRIP_BYTES bytes (a client still waiting then has no deadline)."""
        self.log("drip")
        sock.sendall(header)
        for _ in range(DRIP_BYTES):
            time.sleep(DRIP_SECONDS)
            sock.sendall(b"\x00")
        raise Closed()

    def multiline(self, command, lines):
        """Sends a multi-line answer, dot-stuffed, honouring stall_in/drop_in for COMMAND."""
        body = b"".join((b"." + l if l.startswith(b".") else l) + b"\r\n" for l in lines) + b".\r\n"
        if command in (self.b.get("stall_in"), self.b.get("drop_in")):
            self.send(body[: max(1, len(body) // 2)])
            if command == self.b.get("stall_in"):
                self.stall()
            self.log("dropped in " + command)
            raise Closed()
        self.send(body)
        self.log("sent %s %d" % (command, len(body)))

    # -- the dialogue ---------------------------------------------------------------------------------
    def dialogue(self):
        mode = self.b.get("implicit_tls")
        if mode == "drip-handshake":
            self.sock.recv(65536)  # the client's hello
            self.drip(self.sock, b"\x16\x03\x03\x40\x00")
        if mode:
            context = "good" if mode == "drip-record" else mode
            self.sock = self.options.contexts[context].wrap_socket(self.sock, server_side=True)
            self.log("tls")
            if self.sock.session_reused:
                self.log("resumed %s" % self.sock.version())
        if mode == "drip-record":
            # Past the handshake: an application data record that never ends, in place of the greeting.
            with socket.socket(fileno=os.dup(self.sock.fileno())) as raw:
                self.drip(raw, b"\x17\x03\x03\x40\x00")
        self.greet()
        while True:
            line = self.read_line()
            verb = line.split(" ", 1)[0].upper()
            shown = "PASS ***" if verb == "PASS" else line
            # "P": more commands had already arrived with this one (the client pipelined).
            self.log(("P " if self.buffer else "C ") + shown)
            # Before login, and always without PIPELINING, a command must wait for the answer
            # to the previous one.
            if self.buffer and (not self.logged_in or "PIPELINING" not in (self.b["capa"] or [])):
                self.log("pipelined " + verb)
                self.reply("-ERR wait for my answer")
                raise Closed()
            if not self.handle(verb, line[len(verb) + 1:]):
                break

    def greet(self):
        greeting = self.b.get("greeting")
        if greeting == "stall":
            self.stall()
        if greeting == "endless":
            self.endless(b"+OK ")
        if greeting == "endless-stall":
            self.send(b"+OK " + b"a" * 30000)
            self.stall()
        self.reply("+OK test POP3 server ready")

    def load_mailbox(self):
        folder = os.path.join(self.options.mail, self.name)
        self.messages = []
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            self.messages.append((name.split(".", 1)[0], path, data))

    def message(self, argument):
        try:
            number = int(argument.split()[0])
        except (ValueError, IndexError):
            return None
        if 1 <= number <= len(self.messages) and number not in self.deleted:
            return number
        return None

    def handle(self, verb, argument):
        b = self.b
        if verb == "CAPA" and b["capa"] is not None:
            self.reply("+OK capabilities follow")
            self.multiline(verb, [c.encode() for c in b["capa"]])
        elif verb == "STLS" and b.get("stls") and not self.logged_in:
            if b["stls"] == "refuse":
                self.reply("-ERR TLS is not available today")
            elif b["stls"] == "inject":
                # A man in the middle's trick: plain text that would be read as if it came via TLS.
                self.reply("+OK begin TLS\r\n+OK injected")
                self.log("injected")
                self.sock = self.options.contexts["good"].wrap_socket(self.sock, server_side=True)
            else:
                self.reply("+OK begin TLS")
                if self.buffer:
                    self.log("plain text after STLS")
                    raise Closed()
                self.sock = self.options.contexts[b["stls"]].wrap_socket(self.sock, server_side=True)
                self.log("tls")
        elif verb == "USER" and not self.logged_in:
            self.user = argument
            self.reply("+OK send PASS")
        elif verb == "PASS" and not self.logged_in:
            if b.get("login_error"):
                self.reply(b["login_error"])
            elif getattr(self, "user", None) == USER and argument == PASSWORD:
                self.load_mailbox()
                self.logged_in = True
                self.log("logged in")
                self.reply("+OK logged in")
            else:
                self.reply("-ERR [AUTH] invalid user name or password")
        elif verb == "QUIT" and b.get("quit") == "refuse" and self.logged_in:
            self.log("quit refused")
            self.reply("-ERR some deleted messages not removed")
            return False
        elif verb == "QUIT":
            for number in sorted(self.deleted):
                uid, path, _ = self.messages[number - 1]
                if os.path.exists(path):
                    os.remove(path)
                self.log("deleted " + uid)
            self.reply("+OK bye")
            return False
        elif not self.logged_in:
            self.reply("-ERR not logged in")
        elif verb == "STAT":
            live = [m for i, m in enumerate(self.messages, 1) if i not in self.deleted]
            count = len(live) + b.get("stat_extra", 0)
            self.reply(b.get("stat") or "+OK %d %d" % (count, sum(len(m[2]) for m in live)))
        elif verb == "LIST":
            self.reply("+OK list follows")
            self.multiline(verb, [b"%d %d" % (i, len(m[2])) for i, m in enumerate(self.messages, 1)
                                  if i not in self.deleted])
        elif verb == "UIDL" and b["uidl"]:
            if argument:
                number = self.message(argument)
                if number is None:
                    self.reply("-ERR no such message")
                else:
                    self.reply("+OK %d %s" % (number, self.messages[number - 1][0]))
            else:
                self.reply("+OK uid list follows")
                self.multiline(verb, [("%d %s" % (i, m[0])).encode() for i, m in enumerate(self.messages, 1)
                                      if i not in self.deleted])
        elif verb in ("TOP", "RETR") and (verb == "RETR" or b["top"]):
            number = self.message(argument)
            if number is None:
                self.reply("-ERR no such message")
            else:
                data = self.messages[number - 1][2]
                lines = data.split(b"\r\n")
                if lines and lines[-1] == b"":
                    lines.pop()
                if verb == "TOP":
                    try:
                        body_lines = int(argument.split()[1])
                    except (ValueError, IndexError):
                        self.reply("-ERR TOP needs two arguments")
                        return True
                    end = lines.index(b"") if b"" in lines else len(lines)
                    lines = lines[: end + 1 + body_lines]
                self.reply("+OK message follows")
                self.multiline(verb, lines)
        elif verb == "DELE":
            number = self.message(argument)
            if number is None:
                self.reply("-ERR no such message")
            else:
                self.deleted.add(number)
                self.reply("+OK marked")
        elif verb == "NOOP":
            self.reply("+OK")
        elif verb == "RSET":
            self.deleted.clear()
            self.reply("+OK")
        else:
            self.reply("-ERR unknown command")
        return True


def serve(listener, name, behaviour, options):
    while True:
        try:
            sock, _ = listener.accept()
        except OSError:
            return
        sock.settimeout(STALL_SECONDS + 60)
        session = (ImapSession if name in IMAP_SCENARIOS else Session)(sock, name, behaviour, options)
        threading.Thread(target=session.run, daemon=True).start()


def serve_crl(path, port, logs):
    """The test CA's CRL over plain HTTP, where the certificates' CRL distribution points name it;
    each request is logged to LOGS/crl.log."""
    with open(path, "rb") as f:
        crl = f.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            append_line(os.path.join(logs, "crl.log"), "GET %s" % self.path)
            if self.path == "/stall.crl":
                time.sleep(STALL_SECONDS)  # taken, never answered
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/pkix-crl")
            self.send_header("Content-Length", str(len(crl)))
            self.end_headers()
            self.wfile.write(crl)

        def log_message(self, *args):
            pass  # each request is logged on arrival, in crl.log

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mail", required=True, help="folder with one mail folder per scenario")
    parser.add_argument("--logs", required=True)
    parser.add_argument("--certs", required=True, help="JSON: certificate name -> [cert, key]")
    parser.add_argument("--tls-addresses", required=True, help="comma-separated, one per implicit-TLS scenario")
    parser.add_argument("--ports", required=True, help="where to write the ports once listening")
    parser.add_argument("--crl", required=True, help="the CRL (DER) to serve")
    parser.add_argument("--crl-port", required=True, type=int)
    options = parser.parse_args()
    options.user, options.password = USER, PASSWORD
    with open(options.certs) as f:
        certs = json.load(f)
    options.contexts = {}
    for name, (cert, key) in certs.items():
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        options.contexts[name] = context
    addresses = options.tls_addresses.split(",")
    os.makedirs(options.logs, exist_ok=True)
    serve_crl(options.crl, options.crl_port, options.logs)
    ports = {}
    threads = []
    for name, behaviour in list(SCENARIOS.items()) + list(IMAP_SCENARIOS.items()):
        os.makedirs(os.path.join(options.mail, name), exist_ok=True)
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if "implicit_tls" in behaviour:
            address = (addresses.pop(0), 993 if name in IMAP_SCENARIOS else 995)
        else:
            address = ("127.0.0.1", 0)
        listener.bind(address)
        listener.listen(64)
        ports[name] = [address[0], listener.getsockname()[1]]
        threads.append(threading.Thread(target=serve, args=(listener, name, behaviour, options), daemon=True))
    for thread in threads:
        thread.start()
    with open(options.ports + ".tmp", "w") as f:
        json.dump(ports, f)
    os.rename(options.ports + ".tmp", options.ports)
    threading.Event().wait()


# -- bearer tokens -----------------------------------------------------------------------------------
# Kept in a block of their own: the scenarios of token logins (bearer_sasl.py), AUTH handled before the
# plain commands. A well-formed response with one of bearer_sasl.FAULT_TOKENS for the fault user is let
# in; any other token gets the failure challenge, and -ERR only once the client sent the dummy response.
# Logged: "S3 C AUTH <mechanism> <response>" as it came, "S3 C <line>" for each line after a "+",
# "S3 bearer <mechanism> user=<user> tls=yes|no", "S3 failure challenge", "S3 dummy response" (or
# "S3 wrong dummy response"), "S3 refused", "S3 malformed response".
import bearer_sasl  # noqa: E402

_TOKEN_CAPA = BASE["capa"] + ["STLS"]
TOKEN_SCENARIOS = {
    "token-oauthbearer": {"capa": _TOKEN_CAPA + ["SASL PLAIN OAUTHBEARER"], "stls": "good"},
    "token-xoauth2": {"capa": _TOKEN_CAPA + ["SASL PLAIN XOAUTH2"], "stls": "good"},
    # Both offered in the clear, and no STLS: a client must send nothing of a token here.
    "token-in-the-clear": {"capa": BASE["capa"] + ["SASL OAUTHBEARER XOAUTH2"]},
    # TLS, but no bearer mechanism: a client must not fall back to a password login with the token.
    "token-no-bearer": {"capa": _TOKEN_CAPA + ["SASL PLAIN"], "stls": "good"},
    # Takes no initial response: asks for it with "+ " whatever came with AUTH.
    "token-ignores-initial": {"capa": _TOKEN_CAPA + ["SASL OAUTHBEARER XOAUTH2"], "stls": "good",
                              "ignore_initial": True},
}
SCENARIOS.update(TOKEN_SCENARIOS)

_handle_without_tokens = Session.handle


def _offered_mechanisms(session):
    for line in session.b["capa"] or []:
        if line.upper().startswith("SASL "):
            return line.upper().split()[1:]
    return []


def _client_line(session):
    line = session.read_line()
    session.log("C " + line)
    return line


def _token_auth(session, argument):
    mechanism, _, initial = argument.partition(" ")
    mechanism = mechanism.upper()
    if mechanism not in bearer_sasl.MECHANISMS or mechanism not in _offered_mechanisms(session):
        session.reply("-ERR unsupported mechanism")
        return True
    if not initial or session.b.get("ignore_initial"):
        session.reply("+ ")
        initial = _client_line(session)
    parsed = bearer_sasl.read_response(mechanism, initial)
    if parsed is None:
        session.log("malformed response")
        session.reply("-ERR malformed response")
        return True
    user, token = parsed
    session.log("bearer %s user=%s tls=%s" % (mechanism, user,
                                              "yes" if isinstance(session.sock, ssl.SSLSocket) else "no"))
    if user == USER and token in bearer_sasl.FAULT_TOKENS:
        session.load_mailbox()
        session.logged_in = True
        session.log("logged in")
        session.reply("+OK logged in")
        return True
    session.log("failure challenge")
    session.reply("+ " + bearer_sasl.failure_challenge(mechanism))
    dummy = _client_line(session)
    session.log("dummy response" if dummy == bearer_sasl.dummy_response(mechanism) else "wrong dummy response")
    session.log("refused")
    session.reply("-ERR [AUTH] Authentication failed")
    return True


def _handle(session, verb, argument):
    if verb == "AUTH" and session.name in TOKEN_SCENARIOS and not session.logged_in:
        return _token_auth(session, argument)
    return _handle_without_tokens(session, verb, argument)


Session.handle = _handle


if __name__ == "__main__":
    main()
