"""A dock settings file with the docklet's section, as Python tests and tools write one for the stand-in
dock, and Linux paths as Wine programs spell them."""

import os

PASSWORD_SHIFT = 7  # the older stored form, which the docklet reads and replaces by a protected one


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def shifted(password):
    return "".join(chr((ord(c) + PASSWORD_SHIFT) % 256) for c in password)


def write_settings(path, accounts, extra_lines=(), section="Docklet"):
    """accounts: (name, host, user, password, port) each; passwords in the older stored form."""
    lines = ["[%s]" % section, "AccountsCount=%d" % len(accounts)] + list(extra_lines)
    for n, (name, host, user, password, port) in enumerate(accounts, start=1):
        lines += ["MailName%d=%s" % (n, name), "MailServer%d=%s" % (n, host), "MailUsername%d=%s" % (n, user),
                  "MailPSW%d=%s" % (n, shifted(password)), "MailPort%d=%s" % (n, port)]
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def saved_value(path, key, section="Docklet"):
    """A key's value in one section of a settings file, or None."""
    current = None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
            elif current == section and line.partition("=")[0] == key:
                return line.partition("=")[2]
    return None
