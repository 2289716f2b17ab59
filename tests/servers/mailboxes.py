"""The messages the test mailboxes hold, and writing them into a Maildir."""

import itertools
import os
import time

_counter = itertools.count()


def message(sender, subject, body, extra_headers=(), date="Mon, 05 Jan 2026 10:00:00 +0100"):
    """A simple text/plain message as bytes with LF line ends (what a Maildir holds)."""
    lines = ["Return-Path: <bounce@example.org>", "From: " + sender]
    if subject is not None:
        lines.append("Subject: " + subject)
    lines += ["To: Test User <user@example.org>", "Date: " + date,
              "Message-ID: <%d.%d@test.example>" % (time.time_ns(), next(_counter)),
              "MIME-Version: 1.0", "Content-Type: text/plain; charset=us-ascii"]
    lines += list(extra_headers)
    return ("\n".join(lines) + "\n\n" + body).encode("latin-1")


def plain_set():
    """Three messages whose display lines the tests know: a dot-stuffed line, a quoted-printable
    multipart message and one without subject."""
    multipart = (
        "From: \"Bob Stone\" <bob@example.org>\n"
        "To: Test User <user@example.org>\n"
        "Cc: Carol <carol@example.org>\n"
        "Subject: Quarterly report\n"
        "Date: Tue, 06 Jan 2026 09:30:00 +0100\n"
        "Message-ID: <report.%d@test.example>\n"
        "MIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b1\"\n"
        "\n"
        "--b1\n"
        "Content-Type: text/plain; charset=iso-8859-1\n"
        "Content-Transfer-Encoding: quoted-printable\n"
        "\n"
        "The numbers are in. Gr=FC=DFe,\n"
        "Bob\n"
        "--b1\n"
        "Content-Type: application/pdf; name=\"report.pdf\"\n"
        "Content-Disposition: attachment; filename=\"report.pdf\"\n"
        "Content-Transfer-Encoding: base64\n"
        "\n"
        "JVBERi0xLjQKJcfsj6IKNSAwIG9iago8PC9MZW5ndGggNiAwIFI+PgpzdHJlYW0K\n"
        "--b1--\n" % time.time_ns())
    return [
        message("Ann Lee <ann@example.org>", "Lunch?",
                "Shall we meet at noon?\n.A line that starts with a dot\n..and one with two\n.\nBye\n"),
        multipart.encode("latin-1"),
        message("carol@example.org", None, "No subject here.\n"),
    ]


PLAIN_LINES = ["Ann Lee - Lunch?", "Bob Stone - Quarterly report", "carol@example.org - (no subject)"]


def tricky_set():
    """Headers that real mail has and naive code breaks on."""
    long_subject = "Very long " + "x" * 5000
    return [
        # Encoded words in two charsets, Q and B.
        message("=?ISO-8859-1?Q?J=F6rg_M=FCller?= <joerg@example.org>",
                "=?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=", "Hallo\n"),
        # A subject folded over three lines.
        message("Folded Sender <fold@example.org>", "A subject that\n goes on\n\tand on", "Body\n"),
        # Windows-1252 with the euro sign; characters the ANSI code page cannot hold.
        message("=?windows-1252?Q?Caf=E9_Owner?= <cafe@example.org>", "=?windows-1252?Q?Price_=80_5?=", "x\n"),
        message("Tokyo <tokyo@example.org>", "=?UTF-8?B?5pel5pys6Kqe?= mail", "x\n"),
        # Control characters, a malformed encoded word, an overlong subject, no sender.
        message("Bell <bell@example.org>", "Ring\x07 the\x01 bell", "x\n"),
        message("Broken <broken@example.org>", "=?UTF-8?B?####?= =?unknown-charset?Q?abc?=", "x\n"),
        message("Long <long@example.org>", long_subject, "x\n"),
        ("Subject: nobody sent this\nDate: Mon, 05 Jan 2026 10:00:00 +0100\n\nx\n").encode(),
        # A header line of 100 KB, and a message that is all headers.
        message("Wide <wide@example.org>", "wide header", "x\n", ["X-Wide: " + "w" * 100000]),
        b"From: Headers Only <only@example.org>\nSubject: no body at all\n",
    ]


def large_set(count):
    return [message("Sender %d <s%d@example.org>" % (i, i), "Message number %d" % i, "Body of %d\n" % i)
            for i in range(1, count + 1)]


def make_maildir(path):
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(path, sub), exist_ok=True)


def deliver(maildir, data, index=None):
    """Puts one message into MAILDIR/new the way a delivery agent does (tmp/, then rename).
    Names sort in delivery order, which is the order the server numbers them."""
    make_maildir(maildir)
    name = "%d.%06d_%d.test" % (time.time_ns() // 1000, index if index is not None else next(_counter),
                                os.getpid())
    tmp = os.path.join(maildir, "tmp", name)
    with open(tmp, "wb") as f:
        f.write(data)
    os.rename(tmp, os.path.join(maildir, "new", name))
    return name


def fill(maildir, messages):
    make_maildir(maildir)
    for i, data in enumerate(messages):
        deliver(maildir, data, i)


def clear(maildir):
    for sub in ("cur", "new", "tmp"):
        folder = os.path.join(maildir, sub)
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
