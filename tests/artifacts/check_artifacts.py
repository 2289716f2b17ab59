#!/usr/bin/env python3
"""Checks the shipped Windows binaries: 32-bit PE, exactly the expected exports, only system DLLs.

usage: check_artifacts.py OBJDUMP FILE EXPORTS...   (EXPORTS: the exact export names, or '-' for none checked)
"""
import re
import subprocess
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "gdiplus.dll", "msvcrt.dll", "shell32.dll", "crypt32.dll",
    "ole32.dll", "oleaut32.dll", "comdlg32.dll", "ws2_32.dll", "secur32.dll", "winmm.dll", "advapi32.dll",
    "comctl32.dll", "shlwapi.dll", "ntdll.dll", "bcrypt.dll", "msimg32.dll", "version.dll", "dnsapi.dll",
}


def main():
    objdump, path, expected = sys.argv[1], sys.argv[2], sys.argv[3:]
    dump = subprocess.run([objdump, "-p", path], capture_output=True, text=True)
    if dump.returncode != 0:
        print(f"{path}: cannot be read: {dump.stderr.strip()}")
        return 1
    text = dump.stdout
    failures = []
    if "file format pei-i386" not in text:
        failures.append("not a 32-bit (i386) PE file")
    if not re.search(r"^Magic\s+010b", text, re.M):
        failures.append("not PE32 (optional header magic 010b)")
    imports = {name.lower() for name in re.findall(r"DLL Name: (\S+)", text)}
    foreign = sorted(imports - SYSTEM_DLLS)
    if foreign:
        failures.append("imports non-system DLLs: " + ", ".join(foreign))
    if expected != ["-"]:
        table = text.split("[Ordinal/Name Pointer] Table", 1)
        exports = re.findall(r"^\s+\[\s*\d+\]\s+(\S+)\s*$", table[1], re.M) if len(table) == 2 else []
        if sorted(exports) != sorted(expected):
            failures.append(f"exports {sorted(exports)}, expected exactly {sorted(expected)}")
    for failure in failures:
        print(f"{path}: {failure}")
    print(f"{path}: {'FAILED' if failures else 'ok'} (imports: {', '.join(sorted(imports))})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
