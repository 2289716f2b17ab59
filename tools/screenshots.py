#!/usr/bin/env python3
"""Screenshots of the docklet's interface: the demo's two accounts on a Dovecot of their own, the docklet
in the stand-in dock, and tools/screenshots/ capturing each scene (the menu with its submenus, the
previewer with a message fetched, every configuration dialog) as a PNG. Run through `scripts/dev.sh screenshots`, which prepares the
Wine session on Xvfb."""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "servers"))
import demo  # noqa: E402
import dovecot_fixture  # noqa: E402
import mailboxes  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the Windows build tree")
    parser.add_argument("--out", help="folder for the PNGs (default: <build>/screenshots)")
    parser.add_argument("--only", help="one scene by name")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    out = os.path.abspath(args.out or os.path.join(build, "screenshots"))
    os.makedirs(out, exist_ok=True)
    root = os.path.join(build, "screenshots-mail")
    mail_root = os.path.join(root, "mail")
    os.makedirs(root, exist_ok=True)
    dovecot_fixture.populate(mail_root)
    home = os.path.join(mail_root, demo.ACCOUNTS[1][1], "Maildir")
    for subject in ("Dinner on Friday?", "Photos from the trip"):
        mailboxes.deliver(home, mailboxes.message("Sam Reed <sam@example.org>", subject, "Hello!\n"))
    server = dovecot_fixture.Dovecot(os.path.join(root, "dovecot"), "postwren-screenshots")
    server.write_config(mail_root)
    server.start()
    settings = os.path.join(root, "dock.ini")
    demo.write_settings(settings, {"pop3": server.port, "imap": server.imap_port})
    # What a user who has set everything up has: the configuration dialogs show it.
    with open(settings, "a", encoding="latin-1") as f:
        f.write("\r\n".join([
            "Sound=1", "Soundfile=C:\\Users\\Ann\\Music\\Chimes\\new-mail.wav",
            "AppToStart=C:\\Program Files\\Mail Reader\\mailreader.exe", "Params=/inbox /minimized", "Delay=60",
            "Textsize=40", "Alpha=230", "VAlign=2", "HAlign=2", "LabelNoNewEmail=No new mail",
            "LabelNewEmail={new} new e-mails waiting", "LabelChecking=Looking for new mail..."]) + "\r\n")
    command = ["wine", os.path.join(build, "tools", "screenshots", "screenshots.exe"),
               "--settings", demo.windows_path(settings), "--out", demo.windows_path(out)]
    if args.only:
        command += ["--only", args.only]
    command.append(demo.windows_path(os.path.join(build, "docklet-folder", "postwren.dll")))
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True, timeout=300)
    finally:
        server.stop()
    for line in result.stdout.splitlines():
        print("screenshots: " + line.strip())
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
