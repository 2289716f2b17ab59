#!/usr/bin/env python3
"""Runs the mail library benchmark; see README.md. Called by run.sh inside a Wine session."""

import argparse
import collections
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "servers"))

import mailboxes  # noqa: E402
from delay_proxy import DelayProxy  # noqa: E402
import one_per_round_trip  # noqa: E402
from servers import read_env  # noqa: E402

USER = "scratch12"
COUNT = 1000


def bench_mailbox(count):
    """Messages with the headers real mail carries (about 1.5 KB of them)."""
    messages = []
    for i in range(1, count + 1):
        extra = ["Received: from mx%d.example.net (mx%d.example.net [192.0.2.%d]) by mail.example.org "
                 "with ESMTPS id %08x; Mon, 05 Jan 2026 10:%02d:00 +0100" % (i % 7, i % 7, i % 250, i * 7919, i % 60)
                 for _ in range(4)]
        extra += ["DKIM-Signature: v=1; a=rsa-sha256; d=example.net; s=sel; h=from:to:subject:date; "
                  "bh=%s; b=%s" % ("A" * 44, "B" * 300),
                  "List-Unsubscribe: <mailto:leave-%d@lists.example.net>" % i]
        messages.append(mailboxes.message("Newsletter Sender %d <news%d@example.net>" % (i, i),
                                          "Weekly digest number %d" % i, "Body %d\n" % i, extra))
    return messages


def fetchmail_count(host, port, password, tls, ca_file):
    """fetchmail -c: logs in, opens INBOX read-only and counts the unseen messages; no header."""
    with tempfile.TemporaryDirectory() as work:
        rc = os.path.join(work, "fetchmailrc")
        with open(rc, "w") as f:
            f.write('poll %s protocol IMAP port %d user "%s" password "%s" %s\n' % (
                host, port, USER, password,
                'sslproto "tls1.2+" sslcertck sslcertfile "%s"' % ca_file if tls else 'sslproto ""'))
        os.chmod(rc, 0o600)
        start = time.perf_counter()
        out = subprocess.run(["fetchmail", "-c", "-f", rc, "--idfile", os.path.join(work, "ids")],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                             env=dict(os.environ, HOME=work), text=True).stdout
        elapsed = time.perf_counter() - start
        assert out.startswith("%d messages" % COUNT), out
        return elapsed


def wine_check(args, host, port, password, size, rounds, first_account=()):
    """Times CheckMail in a fresh process; FIRST_ACCOUNT (user, password) is checked before, untimed."""
    command = ["wine", os.path.join(args.build, "bench", "maillib", "check_timing.exe"),
               "Z:" + os.path.join(args.build, "docklet-folder", "postwren.func"), host, str(port), USER, password,
               str(size), str(rounds), *first_account]
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                         text=True).stdout
    rows = [line.split() for line in out.splitlines() if line.startswith(("cold", "warm"))]
    cold = [float(r[1]) for r in rows if r[0] == "cold"]
    warm = [float(r[1]) for r in rows if r[0] == "warm"]
    counts = {(int(r[2]), int(r[3])) for r in rows}
    return cold[0], statistics.median(warm) if warm else None, counts


def mpop_status(host, port, password, tls, ca_file):
    with tempfile.TemporaryDirectory() as work:
        command = ["mpop", "--host=" + host, "--port=%d" % port, "--user=" + USER,
                   "--passwordeval=echo " + password, "--auth=user", "--timeout=60", "--status-only", "--quiet",
                   "--uidls-file=" + os.path.join(work, "uidls"),
                   "--delivery=mbox," + os.path.join(work, "mbox")]
        command += ["--tls=on", "--tls-starttls=on", "--tls-trust-file=" + ca_file] if tls else ["--tls=off"]
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        return time.perf_counter() - start


# What differs between the two protocols: the library's host, the reference tool and its column title,
# the client with one command per round trip, and the links (name, Dovecot's port in servers.env, TLS);
# the first link, without TLS, also warms Dovecot up.
Protocol = collections.namedtuple("Protocol", "name host reference reference_title one_per_round_trip links")
PROTOCOLS = [
    Protocol("pop3", "127.0.0.1", mpop_status, "mpop -s", one_per_round_trip.check,
             [("plain (APOP)", "dovecot_apop_port", False), ("STLS", "dovecot_port", True)]),
    Protocol("imap", "imap://127.0.0.1", fetchmail_count, "fetchmail", one_per_round_trip.check_imap,
             [("IMAP plain", "dovecot_plain_imap_port", False), ("IMAP STARTTLS", "dovecot_imap_port", True)]),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the Windows build tree")
    parser.add_argument("--servers", required=True, help="servers.env of running test servers")
    parser.add_argument("--rtt", type=float, default=20.0, help="round-trip delay in ms")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--protocols", default="pop3,imap", help="which of the two to measure")
    args = parser.parse_args()
    env = read_env(args.servers)

    maildir = os.path.join(env["mail_root"], USER, "Maildir")
    mailboxes.clear(maildir)
    mailboxes.fill(maildir, bench_mailbox(COUNT))
    for folder, _, files in os.walk(maildir):
        os.chmod(folder, 0o777)
        for name in files:
            os.chmod(os.path.join(folder, name), 0o666)
    password = env["scratch_password"]

    chosen = [protocol for protocol in PROTOCOLS if protocol.name in args.protocols.split(",")]
    # Dovecot builds the mailbox index on first access; that is not what is measured.
    for protocol in chosen:
        protocol.one_per_round_trip("127.0.0.1", int(env[protocol.links[0][1]]), USER, password)

    print("Check of %d messages through a loopback proxy adding %.0f ms RTT; median of %d runs, ms"
          % (COUNT, args.rtt, args.runs))
    for protocol in chosen:
        print("%-14s %10s %10s %12s %10s %10s %10s" % ("link", "cold", "cold 32000", "cold, after", "warm",
                                                      protocol.reference_title, "1 cmd/RTT"))
        for name, port, tls in protocol.links:
            proxy = DelayProxy("127.0.0.1", int(env[port]), args.rtt)
            colds, colds_small, colds_after, warms, references = [], [], [], [], []
            for _ in range(args.runs):
                cold, warm, counts = wine_check(args, protocol.host, proxy.port, password, 1 << 20, 3)
                colds.append(cold)
                warms.append(warm)
                assert counts == {(COUNT, COUNT)}, counts
                colds_small.append(wine_check(args, protocol.host, proxy.port, password, 32000, 0)[0])
                colds_after.append(wine_check(args, protocol.host, proxy.port, password, 1 << 20, 0,
                                              ("ann", env["password_ann"]))[0])
                references.append(1000 * protocol.reference("127.0.0.1", proxy.port, password, tls,
                                                            env["ca_cert"]))
            count, seconds = protocol.one_per_round_trip("127.0.0.1", proxy.port, USER, password,
                                                         env["ca_cert"] if tls else None)
            assert count == COUNT, count
            print("%-14s %10.0f %10.0f %12.0f %10.0f %10.0f %10.0f" % (
                name, statistics.median(colds), statistics.median(colds_small), statistics.median(colds_after),
                statistics.median(warms), statistics.median(references), 1000 * seconds))
    print("cold: first CheckMail in the process, all %d lines (1 MB buffer); cold 32000: the same with the\n"
          "docklet's 32000-byte buffer (lines that fit); cold, after: the account's first check in a process\n"
          "that has checked another account before (one-time costs paid: under Wine the first TLS check\n"
          "of a process loads the host's certificate roots); warm: mailbox unchanged since the last check;\n"
          "mpop -s: mpop --status-only, which fetches no headers; fetchmail: fetchmail -c over IMAP, which\n"
          "counts the unseen messages and fetches no headers; 1 cmd/RTT: one command per round trip."
          % COUNT)


if __name__ == "__main__":
    main()
