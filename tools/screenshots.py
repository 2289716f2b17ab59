#!/usr/bin/env python3
"""Screenshots of the docklet's interface: the demo's two accounts on a Dovecot of their own, the docklet
in the stand-in dock, and tools/screenshots/ capturing each scene (the menu with its submenus, the
previewer with a message fetched, every configuration dialog, and the accounts dialog once more with an
account signed in with its provider, in a docklet of its own) as a PNG. Run through `scripts/dev.sh screenshots`, which prepares the
Wine session on Xvfb."""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import demo  # noqa: E402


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
    server, _ = demo.start_mail_server(root, "postwren-screenshots")
    settings = os.path.join(root, "dock.ini")
    # What a user who has set everything up has: the configuration dialogs show it.
    demo.write_settings(settings, server, [
        "Sound=1", "Soundfile=C:\\Users\\Ann\\Music\\Chimes\\new-mail.wav",
        "AppToStart=C:\\Program Files\\Mail Reader\\mailreader.exe", "Params=/inbox /minimized", "Delay=60",
        "Textsize=40", "Alpha=230", "VAlign=2", "HAlign=2", "LabelNoNewEmail=No new mail",
        "LabelNewEmail={new} new e-mails waiting", "LabelChecking=Looking for new mail..."])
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
