#!/usr/bin/env python3
"""Delivery to label with push, beside the minute check; see delivery.md. Called by delivery.sh inside a
Wine session of the Windows build."""

import argparse
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "servers"))
sys.path.insert(0, os.path.join(HERE, "..", "maillib"))

import mailboxes  # noqa: E402
from delay_proxy import DelayProxy  # noqa: E402
from servers import read_env  # noqa: E402

USER = "scratch1"
CHECK_INTERVAL_S = 60.0


def percentile(values, fraction):
    """The nearest-rank percentile."""
    ordered = sorted(values)
    return ordered[max(0, min(len(ordered) - 1, int(round(fraction * len(ordered) + 0.5)) - 1))]


def run(args, env, mode, host, port, deliveries, seed):
    maildir = os.path.join(env["mail_root"], USER, "Maildir")
    mailboxes.clear(maildir)
    command = ["wine", os.path.join(args.build, "bench", "push", "delivery_bench.exe"),
               "Z:" + os.path.join(args.build, "docklet-folder", "postwren.dll"), mode, host, str(port), USER,
               env["scratch_password"], "Z:" + maildir.replace("/", "\\"), str(deliveries), str(seed)]
    out = subprocess.run(command, check=True, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True).stdout
    seen, asked, missed, watch = [], [], 0, None
    for line in out.splitlines():
        parts = line.split()
        if parts[:1] == ["delivery"]:
            if parts[2] == "missed":
                missed += 1
            else:
                seen.append(float(parts[2]))
                asked.append(float(parts[3]))
        elif parts[:1] == ["watch"]:
            watch = int(parts[1])
    return seen, asked, missed, watch


def report(name, seen, missed):
    if not seen:
        print("%-28s no delivery seen (%d missed)" % (name, missed))
        return
    print("%-28s %10.0f %10.0f %10.0f %7d/%d" % (name, statistics.median(seen), percentile(seen, 0.95), max(seen),
                                                 len(seen), len(seen) + missed))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the Windows build tree")
    parser.add_argument("--servers", required=True, help="servers.env of running test servers")
    parser.add_argument("--rtt", type=float, default=20.0, help="round-trip delay in ms")
    parser.add_argument("--deliveries", type=int, default=20)
    parser.add_argument("--minute-samples", type=int, default=3, help="deliveries seen by the minute check alone")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    env = read_env(args.servers)

    print("Delivery to label through a loopback proxy adding %.0f ms RTT, ms" % args.rtt)
    print("%-28s %10s %10s %10s %9s" % ("", "median", "95th", "max", "seen"))
    imap = DelayProxy("127.0.0.1", int(env["dovecot_imap_port"]), args.rtt)
    seen, asked, missed, watch = run(args, env, "push", "imap://127.0.0.1", imap.port, args.deliveries, args.seed)
    report("push (IMAP IDLE, STARTTLS)", seen, missed)
    report("  of it, until the check", asked, 0)
    if watch != 1:
        print("  the watch ended with status %s (1: pushing)" % watch)
    # Without push a delivery waits for the next check: uniform over the check interval, plus the check.
    print("%-28s %10.0f %10.0f %10.0f %9s" % ("minute check (computed)", 500 * CHECK_INTERVAL_S,
                                              950 * CHECK_INTERVAL_S, 1000 * CHECK_INTERVAL_S, "-"))
    if args.minute_samples:
        pop3 = DelayProxy("127.0.0.1", int(env["dovecot_port"]), args.rtt)
        seen, _, missed, _ = run(args, env, "minute", "127.0.0.1", pop3.port, args.minute_samples, args.seed + 1)
        report("minute check (measured)", seen, missed)
    print("push: an IMAP account watched with IDLE, the minute check switched off once the watch pushed;\n"
          "each message written into the Maildir (tmp/, then new/) at random 0.5-3 s after the last one was\n"
          "seen, timed from the rename to the stand-in dock's label showing the new count. \"of it, until the\n"
          "check\": from the delivery to the start of the docklet's check (Dovecot gathers changes for about\n"
          "0.5 s before it tells IDLE sessions, then the watch's debounce and its post); the rest is the check\n"
          "on a connection of its own (connect, STARTTLS, login, EXAMINE and SEARCH, FETCH).\n"
          "minute check: an account no watch serves (POP3 with STLS), each message delivered 0-60 s (random)\n"
          "after the last was seen: it waits for the next check, uniform over %.0f s, then the check itself;\n"
          "the computed row leaves the check's own time out." % CHECK_INTERVAL_S)


if __name__ == "__main__":
    main()
