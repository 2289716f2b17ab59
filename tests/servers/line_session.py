"""What the fault server's POP3 and IMAP sessions need of a connection: a numbered log, lines in and
out, exact byte counts in (IMAP literals), saying nothing until the client gives up, and a line that
never ends."""

import itertools
import os
import socket
import ssl
import threading
import time

STALL_SECONDS = 120
LINE_LIMIT = 1 << 20


_session_numbers = itertools.count(1)
_log_lock = threading.Lock()


class Closed(Exception):
    pass


def append_line(path, line):
    """Appends LINE to the log file PATH; sessions of all scenarios log from their own threads."""
    with _log_lock:
        with open(path, "a") as f:
            f.write(line + "\n")


class LineSession:
    """Subclasses provide dialogue(), which talks to the client until it or they are done; `trickle`
    sends a few bytes at a time. Each session logs to LOGS/<scenario>.log as "S<number> <event>"."""

    trickle = False
    # Failures besides the client going away that end a session with an "error <type>" line.
    errors = (OSError, ssl.SSLError)

    def __init__(self, sock, name, options):
        self.sock = sock
        self.name = name
        self.options = options
        self.number = next(_session_numbers)
        self.buffer = b""

    def log(self, text):
        append_line(os.path.join(self.options.logs, self.name + ".log"), "S%d %s" % (self.number, text))

    def run(self):
        self.log("connected")
        try:
            self.dialogue()
        except (Closed,) + self.errors as error:
            if not isinstance(error, Closed):
                self.log("error " + type(error).__name__)
        finally:
            self.log("closed")
            try:
                self.sock.close()
            except OSError:
                pass

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if self.trickle:
            for i in range(0, len(data), 3):
                self.sock.sendall(data[i:i + 3])
                time.sleep(0.0005)
        else:
            self.sock.sendall(data)

    def reply(self, line):
        self.send(line + "\r\n")

    def receive(self):
        chunk = self.sock.recv(65536)
        if not chunk:
            raise Closed()
        self.buffer += chunk
        if len(self.buffer) > LINE_LIMIT:
            raise Closed()

    def read_line(self):
        """The next line (Latin-1, so every byte stays itself), without its line end."""
        while b"\n" not in self.buffer:
            self.receive()
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.rstrip(b"\r").decode("latin-1")

    def read_bytes(self, count):
        while len(self.buffer) < count:
            self.receive()
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def goodbye(self):
        """Ends the session after a goodbye the way a careful server does: stops sending, then takes
        what the client still sends until it closes too. Closing on commands the client sent ahead
        would reset the connection, and a reset can lose the goodbye before the client reads it."""
        try:
            self.sock.shutdown(socket.SHUT_WR)
            self.sock.settimeout(5)
            while self.sock.recv(65536):
                pass
        except OSError:
            pass
        raise Closed()

    def stall(self):
        """Says nothing more until the client gives up (or STALL_SECONDS pass)."""
        self.log("stall")
        self.sock.settimeout(STALL_SECONDS)
        try:
            while self.sock.recv(65536):
                pass
        except OSError:
            pass
        raise Closed()

    def endless(self, prefix):
        """Sends PREFIX and then a line that never ends, for as long as the client reads."""
        self.log("endless line")
        chunk = prefix + b"a" * 65536
        while True:
            self.sock.sendall(chunk)
            chunk = b"a" * 65536
