#!/usr/bin/env python3
"""The docklet doing its job: a demo mail server (Dovecot on loopback, POP3 and IMAP) with two
mailboxes that receive a new message now and then, a settings file with two accounts pointing at it
(the first over POP3, the second over IMAP), and the docklet in the stand-in dock. Run through `scripts/dev.sh demo`, which prepares the Wine session.

On the user's display the dock stays until it is closed (right click, "Close the dock"). Headless
(Xvfb), it runs for --seconds, then saves a screenshot and prints the label history."""

import argparse
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "servers"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import dovecot_fixture  # noqa: E402
import docklet_settings  # noqa: E402
from docklet_settings import windows_path  # noqa: E402
import mailboxes  # noqa: E402

# (name, user, password, protocol): the IMAP account names its protocol in the host, as the server's
# IMAP port here is not 143.
ACCOUNTS = [("Work", "ann", dovecot_fixture.USERS["ann"], "pop3"),
            ("Home", "scratch1", dovecot_fixture.SCRATCH_PASSWORD, "imap")]


def start_mail_server(root, name):
    """The demo's mailboxes under ROOT/mail (the second account's with two messages in it) on a Dovecot
    of their own under ROOT/dovecot, started; returns the server and the second account's Maildir."""
    mail_root = os.path.join(root, "mail")
    os.makedirs(root, exist_ok=True)
    dovecot_fixture.populate(mail_root)
    home = os.path.join(mail_root, ACCOUNTS[1][1], "Maildir")
    for subject in ("Dinner on Friday?", "Photos from the trip"):
        mailboxes.deliver(home, mailboxes.message("Sam Reed <sam@example.org>", subject, "Hello!\n"))
    server = dovecot_fixture.Dovecot(os.path.join(root, "dovecot"), name)
    server.write_config(mail_root)
    server.start()
    return server, home


def write_settings(path, server, extra_lines=()):
    """The dock settings file with the demo's accounts on SERVER, and EXTRA_LINES in the docklet's section."""
    ports = {"pop3": server.port, "imap": server.imap_port}
    accounts = [(name, "imap://127.0.0.1" if protocol == "imap" else "127.0.0.1", user, password, ports[protocol])
                for name, user, password, protocol in ACCOUNTS]
    docklet_settings.write_settings(path, accounts, ["Attention=1", *extra_lines])


def keep_delivering(maildir, stop, every):
    n = 1
    while not stop.wait(every):
        mailboxes.deliver(maildir, mailboxes.message("Demo Sender <demo@example.org>", "Demo message %d" % n,
                                                     "Delivered by the demo.\n"))
        print("demo: delivered 'Demo message %d' to %s" % (n, ACCOUNTS[1][0]), flush=True)
        n += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the Windows build tree")
    parser.add_argument("--headless", action="store_true", help="no display of the user's: run for --seconds")
    parser.add_argument("--seconds", type=int, default=20, help="how long a headless demo runs")
    parser.add_argument("--deliver-every", type=int, default=25, help="seconds between new demo messages")
    args = parser.parse_args()

    root = os.path.join(os.path.abspath(args.build), "demo")
    server, home = start_mail_server(root, "postwren-demo")
    print("demo: mail server on 127.0.0.1, POP3 port %d, IMAP port %d; accounts %s" % (
        server.port, server.imap_port, ", ".join("%s (%s)" % (a[0], a[3].upper()) for a in ACCOUNTS)))

    settings = os.path.join(root, "dock.ini")
    write_settings(settings, server)
    record = os.path.join(root, "record")
    os.makedirs(record, exist_ok=True)
    for name in os.listdir(record):
        os.remove(os.path.join(record, name))
    screenshot = os.path.join(root, "screenshot.png")
    snapshot = os.path.join(root, "dock.png")

    stop = threading.Event()
    deliverer = threading.Thread(target=keep_delivering, args=(home, stop, args.deliver_every), daemon=True)
    deliverer.start()
    command = ["wine", os.path.join(args.build, "dockhost", "dockhost.exe"), "--settings", windows_path(settings),
               "--record", windows_path(record), "--snapshot", windows_path(snapshot), "--print-labels"]
    if args.headless:
        command += ["--run-for", str(args.seconds * 1000)]
    command.append(windows_path(os.path.join(args.build, "docklet-folder", "postwren.dll")))
    try:
        dock = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        if args.headless:
            time.sleep(max(1, args.seconds - 2))
            subprocess.run(["import", "-window", "root", "-crop", "520x260+0+0", screenshot],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        output, _ = dock.communicate()
    finally:
        stop.set()
        server.stop()
    print("demo: label history:")
    for line in output.splitlines():
        print("  " + line.strip())
    if args.headless:
        print("demo: screenshot %s, the dock's own view %s" % (screenshot, snapshot))
    print("demo: every host call in %s, the settings the docklet saved in %s" % (os.path.join(record, "calls.log"),
                                                                              settings))
    return dock.returncode


if __name__ == "__main__":
    sys.exit(main())
