"""The IMAP side of the fault server: one port per scenario, an IMAP4rev1 server over the files of
the scenario's folder (sorted by name; each file gets a UID when first seen, and keeps it) with a
trash mailbox in the folder "<scenario>.Trash" beside it, and the things well-behaved servers don't
do: STARTTLS refused, LOGINDISABLED, no MOVE and no UIDPLUS, literals in unexpected places, a stall
or a BYE in the middle of an answer, an endless line, absurd counts.

Logged like the POP3 scenarios, without the tags: "S3 C UID FETCH 1:3 (...)", "S3 P ..." for a
command that arrived together with the next one, "S3 C LOGIN ***", "S3 moved <file>",
"S3 copied <file>", "S3 expunged <file>".
"""

import base64
import os
import re
import shutil
import ssl
import threading

from line_session import Closed, LineSession

IMAP_BASE = {"caps": ["IMAP4rev1", "LITERAL+", "UIDPLUS", "MOVE", "SPECIAL-USE", "LIST-EXTENDED"],
             "trash_flag": True, "uidvalidity": 3857529045}

IMAP_SCENARIOS = {
    # Well-behaved: LOGIN in the clear (no AUTH=PLAIN), MOVE, UIDPLUS, a \Trash mailbox.
    "imap-plain": {},
    # Literals and untagged responses wherever the grammar lets a server put them; AUTHENTICATE
    # PLAIN without SASL-IR; no capabilities in the greeting nor with the login's OK.
    "imap-literals": {"literals": True, "caps": ["IMAP4rev1", "AUTH=PLAIN", "UIDPLUS", "MOVE"]},
    # UIDPLUS but no MOVE, and the trash is a mailbox named Trash without the special use.
    "imap-no-move": {"caps": ["IMAP4rev1", "UIDPLUS"], "trash_flag": False},
    # Neither: no way to remove one message alone.
    "imap-no-uidplus": {"caps": ["IMAP4rev1", "SPECIAL-USE"]},
    # LIST refused: whether there is a trash cannot be told.
    "imap-list-refused": {"caps": ["IMAP4rev1", "UIDPLUS"], "list": "refuse"},
    "imap-starttls-refused": {"caps": ["IMAP4rev1", "STARTTLS", "UIDPLUS", "MOVE"], "starttls": "refuse"},
    "imap-starttls-good": {"caps": ["IMAP4rev1", "STARTTLS", "UIDPLUS", "MOVE"], "starttls": "good"},
    "imap-starttls-untrusted": {"caps": ["IMAP4rev1", "STARTTLS", "UIDPLUS", "MOVE"], "starttls": "untrusted"},
    "imap-logindisabled": {"caps": ["IMAP4rev1", "LOGINDISABLED", "UIDPLUS", "MOVE"]},
    "imap-login-unavailable": {"login_error": "NO [UNAVAILABLE] Backend down, try later"},
    "imap-stall-in-fetch": {"stall_in": "FETCH"},
    # Logged in from the greeting on, in the clear: no STARTTLS, no login.
    "imap-preauth": {"preauth": True},
    "imap-bye-greeting": {"bye_at": "greeting"},
    "imap-bye-in-login": {"bye_at": "LOGIN"},
    # A goodbye before the refusal, as servers say it after too many failed logins or when the
    # backend is down; the first also sends the tagged NO.
    "imap-bye-refusing-login": {"login_bye": "* BYE [AUTHENTICATIONFAILED] Too many invalid logins",
                                "login_error": "NO [AUTHENTICATIONFAILED] Authentication failed."},
    "imap-bye-unavailable-login": {"login_bye": "* BYE [UNAVAILABLE] Backend down, try later"},
    "imap-bye-in-examine": {"bye_at": "EXAMINE"},
    "imap-bye-in-fetch": {"bye_at": "FETCH"},
    "imap-endless-line": {"greeting": "endless"},
    "imap-absurd-exists": {"exists": "4294967296"},
    "imap-absurd-literal": {"absurd_literal": True},
    "imap-absurd-search": {"search": "0 7 banana"},
    "imap-no-uidvalidity": {"uidvalidity": None},
    # Implicit TLS on port 993 of an address of its own.
    "imap-tls-good": {"implicit_tls": "good"},
    "imap-tls-untrusted": {"implicit_tls": "untrusted"},
    "imap-tls-expired": {"implicit_tls": "expired"},
    "imap-tls-wrongname": {"implicit_tls": "wrongname"},
    "imap-tls-preauth": {"implicit_tls": "good", "preauth": True},
}

# Besides the fault server's own account: one whose name and password need quoting and a literal.
ODD_USER, ODD_PASSWORD = 'odd "quoted" \\user', 'p\\ss "w\xf6rd"'

_state_lock = threading.Lock()
# scenario -> {"uids": {file name: uid}, "next": next uid, "deleted": set of file names}
_states = {}


def trash_folder(mail, name):
    return os.path.join(mail, name + ".Trash")


def header_fields(data, names):
    """The header lines of DATA (CRLF bytes) whose field name is in NAMES, folded lines kept, and the
    blank line after them."""
    head = data.split(b"\r\n\r\n", 1)[0].split(b"\r\n")
    out, keep = [], False
    for line in head:
        if line[:1] in (b" ", b"\t"):
            if keep:
                out.append(line)
            continue
        keep = line.split(b":", 1)[0].strip().upper() in names
        if keep:
            out.append(line)
    return b"".join(l + b"\r\n" for l in out) + b"\r\n"


def utf8(latin1):
    """A string read as Latin-1 (one character per byte) taken as the UTF-8 it is."""
    return latin1.encode("latin-1").decode("utf-8", "replace")


def parse_set(text, largest):
    """A UID set ("1:3,7,9:*") as a predicate."""
    ranges = []
    for part in text.split(","):
        low, _, high = part.partition(":")
        value = lambda t: largest if t == "*" else int(t)
        a = value(low)
        b = value(high) if high else a
        ranges.append((min(a, b), max(a, b)))
    return lambda uid: any(a <= uid <= b for a, b in ranges)


def tokens(text):
    """Arguments of a command: atoms, quoted strings, parenthesised groups (kept as text)."""
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == " ":
            i += 1
        elif c == '"':
            j, value = i + 1, ""
            while text[j] != '"':
                if text[j] == "\\":
                    j += 1
                value += text[j]
                j += 1
            out.append(value)
            i = j + 1
        elif c == "(":
            depth, j = 0, i
            while True:
                depth += {"(": 1, ")": -1}.get(text[j], 0)
                j += 1
                if depth == 0:
                    break
            out.append(text[i:j])
            i = j
        else:
            j = i
            while j < len(text) and text[j] != " ":
                if text[j] == "[":
                    j = text.index("]", j)
                j += 1
            out.append(text[i:j])
            i = j
    return out


class ImapSession(LineSession):
    # A command the parsing below cannot take ends the session too.
    errors = (OSError, ssl.SSLError, ValueError, IndexError)

    def __init__(self, sock, name, behaviour, options):
        super().__init__(sock, name, options)
        self.b = dict(IMAP_BASE, **behaviour)
        self.logged_in = False
        self.selected = None  # "ro" or "rw"
        self.messages = []  # (uid, file name, data with CRLF)

    # -- plumbing ---------------------------------------------------------------------------------
    def read_command(self):
        """One command with its literals put in as quoted strings; a literal waits for our "+"."""
        line = self.read_line()
        while True:
            match = re.search(r"\{(\d+)(\+?)\}$", line)
            if not match:
                return line
            if not match.group(2):
                self.reply("+ go ahead")
            data = self.read_bytes(int(match.group(1))).decode("latin-1")
            quoted = '"' + data.replace("\\", "\\\\").replace('"', '\\"') + '"'
            line = line[: match.start()] + quoted + self.read_line()

    def bye_if(self, point):
        if self.b.get("bye_at") == point:
            self.log("bye in " + point)
            self.reply("* BYE [UNAVAILABLE] Shutting down" if point == "greeting" else "* BYE Server shutting down")
            self.goodbye()

    def state(self):
        return _states.setdefault(self.name, {"uids": {}, "next": 1, "deleted": set()})

    def load(self):
        folder = os.path.join(self.options.mail, self.name)
        with _state_lock:
            state = self.state()
            self.messages = []
            for file in sorted(os.listdir(folder)):
                if file not in state["uids"]:
                    state["uids"][file] = state["next"]
                    state["next"] += 1
                with open(os.path.join(folder, file), "rb") as f:
                    data = f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
                self.messages.append((state["uids"][file], file, data))

    def capabilities(self):
        caps = list(self.b["caps"])
        if self.logged_in:
            caps = [c for c in caps if c not in ("STARTTLS", "LOGINDISABLED") and not c.startswith("AUTH=")]
        return " ".join(caps)

    # -- the dialogue ---------------------------------------------------------------------------------
    def dialogue(self):
        tls = self.b.get("implicit_tls")
        if tls:
            self.sock = self.options.contexts[tls].wrap_socket(self.sock, server_side=True)
            self.log("tls")
        self.bye_if("greeting")
        if self.b.get("greeting") == "endless":
            self.endless(b"* OK ")
        if self.b.get("preauth"):
            self.logged_in = True
            self.load()
            self.log("logged in")
            self.reply("* PREAUTH [CAPABILITY %s] test IMAP server, logged in as %s" % (self.capabilities(),
                                                                                     self.options.user))
        elif self.b.get("literals"):
            self.reply("* OK test IMAP server ready")
        else:
            self.reply("* OK [CAPABILITY %s] test IMAP server ready" % self.capabilities())
        while True:
            line = self.read_command()
            tag, _, rest = line.partition(" ")
            verb, _, argument = rest.partition(" ")
            verb = verb.upper()
            if verb == "UID":
                sub, _, argument = argument.partition(" ")
                verb = "UID " + sub.upper()
            shown = verb + (" ***" if verb in ("LOGIN", "AUTHENTICATE") else (" " + argument if argument else ""))
            self.log(("P " if self.buffer else "C ") + shown)
            if not self.handle(tag, verb, argument):
                return

    def handle(self, tag, verb, argument):
        b = self.b
        if verb == "CAPABILITY":
            self.reply("* CAPABILITY " + self.capabilities())
            self.reply(tag + " OK done")
        elif verb == "NOOP":
            self.reply(tag + " OK")
        elif verb == "LOGOUT":
            self.reply("* BYE bye")
            self.reply(tag + " OK logged out")
            return False
        elif verb == "STARTTLS" and "STARTTLS" in b["caps"] and not self.logged_in:
            if b.get("starttls") == "refuse":
                self.reply(tag + " NO TLS is not available today")
            else:
                self.reply(tag + " OK begin TLS")
                if self.buffer:
                    self.log("plain text after STARTTLS")
                    raise Closed()
                self.sock = self.options.contexts[b["starttls"]].wrap_socket(self.sock, server_side=True)
                self.log("tls")
        elif verb in ("LOGIN", "AUTHENTICATE") and not self.logged_in:
            self.bye_if("LOGIN")
            args = tokens(argument)
            if verb == "LOGIN":
                if "LOGINDISABLED" in b["caps"]:
                    self.reply(tag + " NO [PRIVACYREQUIRED] Plaintext authentication disallowed")
                    return True
                # The strings came as bytes (Latin-1 keeps each one); credentials are UTF-8.
                user, password = [utf8(a) for a in (args + ["", ""])[:2]]
            else:
                if len(args) < 1 or args[0].upper() != "PLAIN" or "AUTH=PLAIN" not in b["caps"]:
                    self.reply(tag + " NO unsupported mechanism")
                    return True
                if len(args) > 1:
                    response = args[1]
                else:
                    self.reply("+ ")
                    response = self.read_line()
                try:
                    _, user, password = base64.b64decode(response).decode("utf-8", "replace").split("\0")
                except ValueError:
                    self.reply(tag + " BAD bad response")
                    return True
            if b.get("login_bye"):
                self.log("bye in LOGIN")
                self.reply(b["login_bye"])
                if b.get("login_error"):
                    self.reply(tag + " " + b["login_error"])
                self.goodbye()
            if b.get("login_error"):
                self.reply(tag + " " + b["login_error"])
            elif (user, password) in ((self.options.user, self.options.password), (ODD_USER, ODD_PASSWORD)):
                self.logged_in = True
                self.load()
                self.log("logged in")
                if self.b.get("literals"):
                    self.reply(tag + " OK Logged in")
                else:
                    self.reply(tag + " OK [CAPABILITY %s] Logged in" % self.capabilities())
            else:
                self.reply(tag + " NO [AUTHENTICATIONFAILED] Authentication failed.")
        elif not self.logged_in:
            self.reply(tag + " BAD not logged in")
        elif verb == "LIST":
            self.list_mailboxes(tag)
        elif verb in ("SELECT", "EXAMINE"):
            self.bye_if(verb)
            self.load()
            self.selected = "ro" if verb == "EXAMINE" else "rw"
            exists = b.get("exists") or str(len(self.messages))
            if b.get("literals"):
                self.reply("* FLAGS (\\Answered \\Flagged \\Deleted \\Seen \\Draft)")
                self.reply("* %s EXISTS" % exists)
                self.reply("* 1 FETCH (FLAGS ())")
                self.reply("* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Limited")
            else:
                self.reply("* %s EXISTS" % exists)
            if b.get("uidvalidity"):
                self.reply("* OK [UIDVALIDITY %d] UIDs valid" % b["uidvalidity"])
            self.reply("* OK [UIDNEXT %d] Predicted next UID" % (self.state()["next"]))
            self.reply(tag + " OK [%s] done" % ("READ-ONLY" if verb == "EXAMINE" else "READ-WRITE"))
        elif self.selected is None:
            self.reply(tag + " BAD no mailbox selected")
        elif verb == "UID SEARCH":
            uids = [str(m[0]) for m in self.messages]
            if b.get("search"):
                self.reply("* SEARCH " + b["search"])
            elif b.get("literals") and len(uids) > 1:
                self.reply("* SEARCH " + uids[0])
                self.reply("* 2 FETCH (FLAGS (\\Recent))")
                self.reply("* SEARCH " + " ".join(uids[1:]))
            else:
                self.reply("* SEARCH " + " ".join(uids))
            self.reply(tag + " OK search done")
        elif verb == "UID FETCH":
            self.fetch(tag, argument)
        elif verb == "UID STORE":
            set_text, _, change = argument.partition(" ")
            chosen = parse_set(set_text, self.largest())
            with _state_lock:
                deleted = self.state()["deleted"]
                for uid, file, _ in self.messages:
                    if chosen(uid) and "\\DELETED" in change.upper():
                        (deleted.add if change.startswith("+") else deleted.discard)(file)
            self.reply(tag + " OK store done")
        elif verb in ("UID COPY", "UID MOVE"):
            set_text, _, mailbox = argument.partition(" ")
            target = tokens(mailbox)[0] if mailbox else ""
            if target.upper() != "TRASH":
                self.reply(tag + " NO [TRYCREATE] no such mailbox")
                return True
            if verb == "UID MOVE" and "MOVE" not in b["caps"]:
                self.reply(tag + " BAD unknown command")
                return True
            chosen = parse_set(set_text, self.largest())
            os.makedirs(trash_folder(self.options.mail, self.name), exist_ok=True)
            for seq, (uid, file, _) in reversed(list(enumerate(self.messages, 1))):
                if not chosen(uid):
                    continue
                source = os.path.join(self.options.mail, self.name, file)
                destination = os.path.join(trash_folder(self.options.mail, self.name), file)
                if verb == "UID COPY":
                    shutil.copyfile(source, destination)
                    self.log("copied " + file)
                else:
                    os.rename(source, destination)
                    self.log("moved " + file)
                    del self.messages[seq - 1]
                    self.reply("* %d EXPUNGE" % seq)
            self.reply(tag + " OK done")
        elif verb in ("UID EXPUNGE", "EXPUNGE"):
            if verb == "UID EXPUNGE" and "UIDPLUS" not in b["caps"]:
                self.reply(tag + " BAD unknown command")
                return True
            chosen = parse_set(argument, self.largest()) if verb == "UID EXPUNGE" else (lambda uid: True)
            with _state_lock:
                deleted = self.state()["deleted"]
                for seq, (uid, file, _) in reversed(list(enumerate(self.messages, 1))):
                    if chosen(uid) and file in deleted:
                        os.remove(os.path.join(self.options.mail, self.name, file))
                        deleted.discard(file)
                        del self.messages[seq - 1]
                        self.log("expunged " + file)
                        self.reply("* %d EXPUNGE" % seq)
            self.reply(tag + " OK expunged")
        else:
            self.reply(tag + " BAD unknown command")
        return True

    def largest(self):
        return max([m[0] for m in self.messages] + [0])

    def list_mailboxes(self, tag):
        if self.b.get("list") == "refuse":
            self.reply(tag + " NO [SERVERBUG] Internal error occurred")
            return
        trash = "(\\HasNoChildren \\Trash)" if self.b["trash_flag"] else "(\\HasNoChildren)"
        if self.b.get("literals"):
            self.reply('* LIST (\\HasNoChildren) "/" {5}')
            self.send(b"INBOX\r\n")
            self.reply('* LIST (\\Noselect) NIL {8}')
            self.send(b"Archives\r\n")
            self.reply('* LIST %s "/" {5}' % trash)
            self.send(b"Trash\r\n")
        else:
            self.reply('* LIST (\\HasNoChildren) "/" INBOX')
            self.reply('* LIST %s "/" Trash' % trash)
        self.reply(tag + " OK list done")

    def fetch(self, tag, argument):
        b = self.b
        set_text, _, items = argument.partition(" ")
        chosen = parse_set(set_text, self.largest())
        upper = items.upper()
        fields = re.search(r"HEADER\.FIELDS \(([^)]*)\)", upper)
        partial = re.search(r"BODY\.PEEK\[\]<0\.(\d+)>", upper)
        answers = []
        with _state_lock:
            deleted = set(self.state()["deleted"])
        for seq, (uid, file, data) in enumerate(self.messages, 1):
            if not chosen(uid):
                continue
            parts = []
            if fields:
                header = header_fields(data, [n.encode() for n in fields.group(1).split()])
                name = "BODY[HEADER.FIELDS (%s)]" % fields.group(1)
                if b.get("absurd_literal"):
                    parts.append(("%s {99999999999}\r\n" % name).encode())
                elif b.get("literals"):
                    # The UID last, an unknown item with a literal of its own, text that looks like protocol.
                    parts.append(("FLAGS () %s {%d}\r\n" % (name, len(header))).encode() + header)
                    note = b") * OK {3}\r\nx"
                    parts.append(b" X-NOTE {%d}\r\n%s UID %d" % (len(note), note, uid))
                else:
                    parts.append(("UID %d %s {%d}\r\n" % (uid, name, len(header))).encode() + header)
            if partial:
                body = data[: int(partial.group(1))]
                parts.append(("UID %d RFC822.SIZE %d BODY[]<0> {%d}\r\n" % (uid, len(data), len(body))).encode() + body)
            if "FLAGS" in upper and not fields and not partial:
                flags = "\\Deleted" if file in deleted else ""
                parts.append(("UID %d FLAGS (%s)" % (uid, flags)).encode())
            answers.append(b"* %d FETCH (" % seq + b" ".join(parts) + b")\r\n")
        whole = b"".join(answers)
        if b.get("stall_in") == "FETCH":
            self.send(whole[: max(1, len(whole) // 2)])
            self.stall()
        if b.get("bye_at") == "FETCH":
            self.send(whole[: len(answers[0]) if answers else 0])
            self.bye_if("FETCH")
        self.send(whole)
        self.log("sent FETCH %d" % len(whole))
        self.reply(tag + " OK fetch done")


# -- IDLE --------------------------------------------------------------------------------------------
# Kept in a block of their own: the scenarios of watched connections, and IDLE handled before the
# plain commands. While idling the server tells of files that came or went in the scenario's folder
# (EXISTS, EXPUNGE) and sends "* OK Still here" every half second. Logged: "S3 idle", "S3 done",
# "S3 DONE ignored", "S3 bye in IDLE", "S3 ended IDLE", "S3 login refused".
import socket
import time

IDLE_CAPS = IMAP_BASE["caps"] + ["IDLE"]
IDLE_SCENARIOS = {
    # Well-behaved: IDLE, changes as they come, keepalives, DONE answered.
    "imap-idle": {"caps": IDLE_CAPS},
    "imap-idle-missing": {},
    "imap-idle-refused": {"caps": IDLE_CAPS, "idle": "refuse"},
    "imap-idle-bad": {"caps": IDLE_CAPS, "idle": "bad"},
    # An untagged EXISTS before the "+".
    "imap-idle-exists-first": {"caps": IDLE_CAPS, "idle": "exists-first"},
    # EXPUNGE and EXISTS between DONE and its OK.
    "imap-idle-between": {"caps": IDLE_CAPS, "idle": "between"},
    # BYE a third of a second into IDLE.
    "imap-idle-bye": {"caps": IDLE_CAPS, "idle": "bye"},
    # DONE never answered: the connection went silent.
    "imap-idle-silent": {"caps": IDLE_CAPS, "idle": "silent"},
    # The first login works, IDLE ends in a BYE, and every later login is refused.
    "imap-idle-relogin-refused": {"caps": IDLE_CAPS, "idle": "bye", "refuse_relogin": True},
    # BYE at once: for many reconnects in a row.
    "imap-idle-drops": {"caps": IDLE_CAPS, "idle": "bye", "bye_after": 0.05},
    # Implicit TLS; "+" and an EXISTS in two TLS records of one TCP segment, then silence (no
    # keepalives): the EXISTS is seen only by a client that reads on past the first record.
    "imap-idle-tls-records": {"caps": IDLE_CAPS, "implicit_tls": "good", "idle": "two-records"},
    # The server ends IDLE by itself (a tagged OK) a third of a second in.
    "imap-idle-self-ending": {"caps": IDLE_CAPS, "idle": "self-ending"},
}
IMAP_SCENARIOS.update(IDLE_SCENARIOS)

IDLE_KEEPALIVE_SECONDS = 0.5
_logins = {}  # scenario -> logins so far (refuse_relogin)


def _folder_size(session):
    try:
        return len(os.listdir(os.path.join(session.options.mail, session.name)))
    except OSError:
        return 0


def _idle(session, tag):
    mode = session.b.get("idle")
    session.log("idle")
    if mode == "refuse":
        session.reply(tag + " NO [CANNOT] IDLE is not allowed here")
        return True
    if mode == "bad":
        session.reply(tag + " BAD unknown command")
        return True
    count = _folder_size(session)
    if mode == "exists-first":
        session.reply("* %d EXISTS" % (count + 1))
    if mode == "two-records":
        session.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)
        session.reply("+ idling")
        session.reply("* %d EXISTS" % (count + 1))
        session.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 0)
        session.log("two records")
        session.stall()
    session.reply("+ idling")
    started = last_alive = time.time()
    session.sock.settimeout(0.05)
    try:
        while True:
            if b"\n" in session.buffer:
                line = session.read_line()
                if line.upper() != "DONE":
                    session.reply(tag + " BAD expected DONE")
                    return True
                if mode == "silent":
                    session.log("DONE ignored")
                    session.sock.settimeout(None)
                    session.stall()
                session.log("done")
                if mode == "between":
                    session.reply("* 1 EXPUNGE")
                    session.reply("* %d EXISTS" % count)
                session.reply(tag + " OK Idle completed")
                return True
            now = time.time()
            if mode == "bye" and now - started > session.b.get("bye_after", 0.3):
                session.log("bye in IDLE")
                session.reply(session.b.get("idle_bye", "* BYE Server shutting down"))
                raise Closed()
            if mode == "self-ending" and now - started > 0.3:
                session.log("ended IDLE")
                session.reply(tag + " OK IDLE terminated (timeout)")
                return True
            if now - last_alive > IDLE_KEEPALIVE_SECONDS:
                session.reply("* OK Still here")
                last_alive = now
            size = _folder_size(session)
            if size > count:
                session.reply("* %d EXISTS" % size)
            elif size < count:
                session.reply("* %d EXPUNGE" % size if size else "* 1 EXPUNGE")
            count = size
            try:
                session.receive()
            except socket.timeout:
                pass
    finally:
        if session.sock.fileno() >= 0:
            session.sock.settimeout(None)


_handle_without_idle = ImapSession.handle


def _handle(session, tag, verb, argument):
    if verb == "IDLE" and "IDLE" in session.b["caps"] and session.selected:
        return _idle(session, tag)
    if verb == "LOGIN" and session.b.get("refuse_relogin") and not session.logged_in:
        with _state_lock:
            _logins[session.name] = _logins.get(session.name, 0) + 1
            later = _logins[session.name] > 1
        if later:
            session.log("login refused")
            session.reply(tag + " NO [AUTHENTICATIONFAILED] Authentication failed.")
            return True
    return _handle_without_idle(session, tag, verb, argument)


ImapSession.handle = _handle


# -- bearer tokens -----------------------------------------------------------------------------------
# Kept in a block of their own: the scenarios of token logins (bearer_sasl.py), AUTHENTICATE with a
# bearer mechanism handled before the plain commands. A well-formed response with one of
# bearer_sasl.FAULT_TOKENS for the fault user is let in; any other token gets the failure challenge, and
# the tagged NO only once the client sent the dummy response. Logged: "S3 C AUTHENTICATE ***",
# "S3 C <line>" for each line after a "+", "S3 bearer <mechanism> user=<user> tls=yes|no",
# "S3 failure challenge", "S3 dummy response" (or "S3 wrong dummy response"), "S3 refused",
# "S3 malformed response", "S3 bye for an expired token", "S3 refused for an expired token".
import bearer_sasl  # noqa: E402

_TOKEN_IMAP_CAPS = ["IMAP4rev1", "STARTTLS", "UIDPLUS", "MOVE"]
TOKEN_IMAP_SCENARIOS = {
    # XOAUTH2 alone and no SASL-IR: the response after the continuation.
    "imap-token-xoauth2": {"caps": _TOKEN_IMAP_CAPS + ["AUTH=XOAUTH2"], "starttls": "good"},
    "imap-token-oauthbearer": {"caps": _TOKEN_IMAP_CAPS + ["SASL-IR", "AUTH=OAUTHBEARER"], "starttls": "good"},
    # Both offered in the clear, and no STARTTLS: a client must send nothing of a token here.
    "imap-token-in-the-clear": {"caps": ["IMAP4rev1", "SASL-IR", "AUTH=OAUTHBEARER", "AUTH=XOAUTH2", "UIDPLUS"]},
    # A refused token answered with a goodbye, as servers do after too many tries.
    "imap-token-bye": {"caps": _TOKEN_IMAP_CAPS + ["SASL-IR", "AUTH=OAUTHBEARER"], "starttls": "good",
                       "token_refusal": "bye"},
    # Let in, then the session ends at EXAMINE because the token ran out.
    "imap-token-expires": {"caps": _TOKEN_IMAP_CAPS + ["SASL-IR", "AUTH=XOAUTH2"], "starttls": "good",
                           "expires_at": "EXAMINE"},
    # Let in, then one command refused with a NO saying the token expired (the session goes on).
    "imap-token-search-expires": {"caps": _TOKEN_IMAP_CAPS + ["SASL-IR", "AUTH=OAUTHBEARER"], "starttls": "good",
                                  "expired_no_at": "UID SEARCH"},
    "imap-token-move-expires": {"caps": _TOKEN_IMAP_CAPS + ["SASL-IR", "AUTH=OAUTHBEARER"], "starttls": "good",
                                "expired_no_at": "UID MOVE"},
    # Let in and idling, then a goodbye a third of a second into IDLE because the token ran out.
    "imap-token-idle-expires": {"caps": _TOKEN_IMAP_CAPS + ["IDLE", "SASL-IR", "AUTH=OAUTHBEARER"],
                                "starttls": "good", "idle": "bye",
                                "idle_bye": "* BYE Session invalidated - AccessTokenExpired"},
}
IMAP_SCENARIOS.update(TOKEN_IMAP_SCENARIOS)

_handle_without_tokens = ImapSession.handle


def _client_line(session):
    line = session.read_line()
    session.log("C " + line)
    return line


def _token_authenticate(session, tag, argument):
    words = argument.split(" ")
    mechanism = words[0].upper()
    if "AUTH=" + mechanism not in session.b["caps"]:
        session.reply(tag + " NO unsupported mechanism")
        return True
    if len(words) > 1 and "SASL-IR" in session.b["caps"]:
        response = words[1]
    else:
        session.reply("+ ")
        response = _client_line(session)
    parsed = bearer_sasl.read_response(mechanism, response)
    if parsed is None:
        session.log("malformed response")
        session.reply(tag + " BAD malformed response")
        return True
    user, token = parsed
    session.log("bearer %s user=%s tls=%s" % (mechanism, user,
                                              "yes" if isinstance(session.sock, ssl.SSLSocket) else "no"))
    if user == session.options.user and token in bearer_sasl.FAULT_TOKENS:
        session.logged_in = True
        session.load()
        session.log("logged in")
        session.reply(tag + " OK [CAPABILITY %s] Logged in" % session.capabilities())
        return True
    if session.b.get("token_refusal") == "bye":
        session.log("refused")
        session.reply("* BYE [AUTHENTICATIONFAILED] Token expired")
        session.goodbye()
    session.log("failure challenge")
    session.reply("+ " + bearer_sasl.failure_challenge(mechanism))
    dummy = _client_line(session)
    session.log("dummy response" if dummy == bearer_sasl.dummy_response(mechanism) else "wrong dummy response")
    session.log("refused")
    session.reply(tag + " NO [AUTHENTICATIONFAILED] Authentication failed.")
    return True


def _handle_tokens(session, tag, verb, argument):
    if session.name in TOKEN_IMAP_SCENARIOS:
        if verb == "AUTHENTICATE" and not session.logged_in and argument.split(" ")[0].upper() in bearer_sasl.MECHANISMS:
            return _token_authenticate(session, tag, argument)
        if verb == session.b.get("expires_at") and session.logged_in:
            session.log("bye for an expired token")
            session.reply("* BYE Session invalidated - AccessTokenExpired")
            session.goodbye()
        if verb == session.b.get("expired_no_at") and session.logged_in:
            session.log("refused for an expired token")
            session.reply(tag + " NO [EXPIRED] Access token expired")
            return True
    return _handle_without_tokens(session, tag, verb, argument)


ImapSession.handle = _handle_tokens
