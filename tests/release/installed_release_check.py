#!/usr/bin/env python3
"""What a user installs is what we test: unpacks the release zip into a fresh docklets folder (a path
with spaces, as under Program Files), makes a fresh Wine prefix that has seen no build of ours (only
the test CA is trusted there, as a real server's would be), and lets the stand-in dock load the
unpacked docklet with one account on the test Dovecot (its STLS port). The check must end with the
account's three messages in the label, the password stored protected for this prefix's user, and
Windows must read every module's version resource with the source tree's version.

usage: installed_release_check.py --zip ZIP --work DIR --version V --dockhost EXE --trust-ca EXE
                                  --version-probe EXE --servers-env FILE --prefix-registry REG
                                  [--session-env FILE]
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "servers"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "artifacts"))
from check_artifacts import SHIPPED_MODULES  # noqa: E402
from docklet_settings import saved_value, windows_path, write_settings  # noqa: E402
from servers import read_env  # noqa: E402

ACCOUNT = "Work"
RUN_FOR_MS = 8000  # the check takes well under a second; the rest is room for a loaded machine


class FreshPrefix:
    """A Wine prefix of its own, with its own wineserver, ended with the check."""

    def __init__(self, path, display):
        self.env = dict(os.environ, WINEPREFIX=path, WINEARCH="win32", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        if display:
            self.env["DISPLAY"] = display

    def create(self, registry):
        self.run(["wineboot", "-i"], timeout=180)
        self.run(["wine", "regedit", "/S", registry], timeout=60)
        self.run(["wineserver", "-p"], timeout=30)

    def run(self, command, timeout, stdout=subprocess.DEVNULL):
        return subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.STDOUT if stdout != subprocess.DEVNULL else subprocess.DEVNULL,
                              timeout=timeout)

    def output(self, command, timeout, log):
        # Into a file, not a pipe: Wine's background processes would keep a pipe open.
        with open(log, "w+b") as f:
            status = self.run(command, timeout, stdout=f).returncode
            f.seek(0)
            return status, f.read().decode("latin-1").replace("\r\n", "\n")

    def end(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def session_display(session_env):
    """The display of the build's Wine session when a session file names one (the dock needs a display,
    not the session's prefix); otherwise the one this test was given."""
    if not os.path.isfile(session_env):
        return os.environ.get("DISPLAY")
    shown = subprocess.run(["bash", "-c", 'source "$1" && printf %s "$DISPLAY"', "-", session_env],
                           capture_output=True, text=True)
    return shown.stdout or os.environ.get("DISPLAY")


def unpack(zip_path, docklets):
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(docklets)
        folders = {name.split("/", 1)[0] for name in archive.namelist()}
    if len(folders) != 1:
        raise SystemExit("FAILED: the zip holds %s, expected one folder" % sorted(folders))
    return os.path.join(docklets, folders.pop())


def version_failures(prefix, probe, folder, version, work):
    failures = []
    for module in SHIPPED_MODULES:
        status, text = prefix.output(["wine", probe, windows_path(os.path.join(folder, module))], 60,
                                     os.path.join(work, module + ".version.txt"))
        values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        numbers = ".".join((version.split(".") + ["0", "0", "0"])[:4])
        wanted = {"FileVersion": version, "ProductVersion": version, "OriginalFilename": module,
                  "FixedFileVersion": numbers, "FixedProductVersion": numbers}
        wrong = {key: values.get(key) for key, value in wanted.items() if values.get(key) != value}
        if status != 0 or wrong or not values.get("FileDescription"):
            failures.append("Windows reads %s's version information as %s (status %d), expected %s and a "
                            "description" % (module, values, status, wanted))
        else:
            print("%s: %s %s, \"%s\"" % (module, values["FileVersion"], values["OriginalFilename"],
                                        values["FileDescription"]))
    return failures


def main():
    parser = argparse.ArgumentParser()
    for option in ("--zip", "--work", "--version", "--dockhost", "--trust-ca", "--version-probe", "--servers-env",
                   "--prefix-registry"):
        parser.add_argument(option, required=True)
    parser.add_argument("--session-env", default="", help="the build's Wine session file, for its display")
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    docklets = os.path.join(work, "Program Files", "Dock", "Docklets")
    os.makedirs(docklets)
    folder = unpack(args.zip, docklets)
    servers = read_env(args.servers_env)
    settings = os.path.join(work, "dock.ini")
    # The older stored form of the password: the docklet must store it protected for this prefix's user.
    write_settings(settings, [(ACCOUNT, servers["dovecot_host"], "ann", servers["password_ann"],
                               servers["dovecot_port"])])

    prefix = FreshPrefix(os.path.join(work, "wineprefix"), session_display(args.session_env))
    try:
        prefix.create(args.prefix_registry)
        failures = version_failures(prefix, args.version_probe, folder, args.version, work)
        status, text = prefix.output(["wine", args.trust_ca], 60, os.path.join(work, "trust.txt"))
        if status != 0:
            print(text)
            print("FAILED: the test CA could not be trusted in the fresh prefix")
            return 1
        status, text = prefix.output(
            ["wine", args.dockhost, "--settings", windows_path(settings), "--record", windows_path(work),
             "--run-for", str(RUN_FOR_MS), "--print-labels", windows_path(os.path.join(folder, "postwren.dll"))],
            120, os.path.join(work, "dock.txt"))
    finally:
        prefix.end()

    labels = [line[len("label: "):] for line in text.splitlines() if line.startswith("label: ")]
    print("labels: %s" % labels)
    if status != 0:
        failures.append("the stand-in dock ended with status %d: %s" % (status, text.strip()))
    if not labels or labels[-1] != "3 new e-mails":
        failures.append("the label ended as %r, expected '3 new e-mails' (ann's three messages)" %
                        (labels[-1] if labels else None))
    stored = saved_value(settings, "MailPSW1") or ""
    if not stored.startswith("dpapi:"):
        failures.append("the saved password is %r, expected one protected for the user (dpapi:...)" % stored)
    for failure in failures:
        print("FAILED: " + failure)
    print("FAILED" if failures else "ok: the installed docklet checked %s's mailbox" % ACCOUNT)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
