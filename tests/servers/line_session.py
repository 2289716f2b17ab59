"""What the fault server's POP3 and IMAP sessions need of a connection: lines in and out, exact byte
counts in (IMAP literals), and saying nothing until the client gives up."""

import time

STALL_SECONDS = 120
LINE_LIMIT = 1 << 20


class Closed(Exception):
    pass


class LineSession:
    """Subclasses set self.sock and provide log(text); `trickle` sends a few bytes at a time."""

    trickle = False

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
