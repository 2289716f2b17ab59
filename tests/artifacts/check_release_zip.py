#!/usr/bin/env python3
"""Checks the release zip as a user gets it: its name carries the version; it holds one folder with
exactly the modules, the default pictures and README.txt; every module passes the artefact checks
(check_artifacts.py, version resource included) and ships without debug information; the README has
Windows line ends and says what a user needs.

usage: check_release_zip.py OBJDUMP ZIP VERSION
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

from check_artifacts import SHIPPED_MODULES, check_module

IMAGES = ["images/mail_ani.png", "images/web_postwren_1.png", "images/web_postwren_2.png"]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# What the README must tell a user, by the words that must appear.
README_FACTS = {
    "the version": None,  # filled in with "Postwren Docklet <version>"
    "POP3 ports": "110",
    "POP3 over TLS": "995",
    "IMAP ports": "143",
    "IMAP over TLS": "993",
    "the failure suffix": "(failed:",
    "installation": "Docklets",
    "uninstalling": "Uninstall",
    "protected passwords": "Windows user",
}


def folder_failures(names):
    folders = {name.split("/", 1)[0] for name in names}
    if len(folders) != 1:
        return None, ["the zip holds %s at its top, expected one folder" % sorted(folders)]
    folder = folders.pop()
    inside = {name[len(folder) + 1:] for name in names} - {""}
    expected = set(SHIPPED_MODULES) | set(IMAGES) | {"images/", "README.txt"}
    failures = []
    if inside != expected:
        failures.append("the folder holds %s, expected exactly %s" % (sorted(inside), sorted(expected)))
    return folder, failures


def stripped_failures(objdump, path):
    sections = subprocess.run([objdump, "-h", path], capture_output=True, text=True).stdout
    failures = []
    if re.search(r"\s\.debug_\w+\s", sections):
        failures.append("ships debug information")
    if ".gnu_debuglink" not in sections:
        failures.append("does not name its debug information file (.gnu_debuglink)")
    return failures


def readme_failures(text, version):
    failures = []
    if re.search(r"(?<!\r)\n", text) or not text.endswith("\r\n"):
        failures.append("README.txt has line ends other than CRLF")
    facts = dict(README_FACTS, **{"the version": "Postwren Docklet " + version})
    for fact, words in facts.items():
        if words not in text:
            failures.append("README.txt does not mention %s (%r)" % (fact, words))
    return failures


def main():
    objdump, zip_path, version = sys.argv[1:4]
    failures = []
    if os.path.basename(zip_path) != "postwren-docklet-%s.zip" % version:
        failures.append("named %s, expected postwren-docklet-%s.zip" % (os.path.basename(zip_path), version))
    with zipfile.ZipFile(zip_path) as archive, tempfile.TemporaryDirectory() as unpacked:
        bad = archive.testzip()
        if bad:
            failures.append("entry %s is damaged" % bad)
        folder, found = folder_failures(archive.namelist())
        failures += found
        if folder:
            archive.extractall(unpacked)
            root = os.path.join(unpacked, folder)
            for name in sorted(SHIPPED_MODULES):
                path = os.path.join(root, name)
                if not os.path.isfile(path):
                    continue
                module_failures, imports = check_module(objdump, path, version)
                module_failures += stripped_failures(objdump, path)
                failures += ["%s: %s" % (name, failure) for failure in module_failures]
                print("%s: %s (imports: %s)" % (name, "FAILED" if module_failures else "ok", ", ".join(sorted(imports))))
            for image in IMAGES:
                path = os.path.join(root, image)
                if os.path.isfile(path):
                    with open(path, "rb") as f:
                        if f.read(8) != PNG_SIGNATURE:
                            failures.append("%s is not a PNG picture" % image)
            readme = os.path.join(root, "README.txt")
            if os.path.isfile(readme):
                with open(readme, "rb") as f:
                    failures += readme_failures(f.read().decode("cp1252"), version)
    for failure in failures:
        print("%s: %s" % (zip_path, failure))
    print("%s: %s" % (zip_path, "FAILED" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
