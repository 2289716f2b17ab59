#!/usr/bin/env python3
"""Checks the shipped Windows binaries: 32-bit PE, exactly the expected exports, only system DLLs, and
(with --version) a version resource that names the file and carries the source tree's version, which
the docklet's About box shows too.

usage: check_artifacts.py OBJDUMP FILE [--version V]
The expected exports of a shipped module come from SHIPPED_MODULES by file name; other files (the
stand-in dock) have theirs unchecked.
"""
import argparse
import os
import re
import struct
import subprocess
import sys

SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "gdiplus.dll", "msvcrt.dll", "shell32.dll", "crypt32.dll",
    "ole32.dll", "oleaut32.dll", "comdlg32.dll", "ws2_32.dll", "secur32.dll", "winmm.dll", "advapi32.dll",
    "comctl32.dll", "shlwapi.dll", "ntdll.dll", "bcrypt.dll", "msimg32.dll", "version.dll", "dnsapi.dll",
    "iphlpapi.dll", "winhttp.dll",
}

SHIPPED_MODULES = {
    "postwren.dll": ["OnCreate", "OnDestroy", "OnGetInformation", "OnSave", "OnProcessMessage",
                     "OnLeftButtonClick", "OnRightButtonClick"],
    "postwren.func": ["CheckMail", "GetMail", "DeleteMail", "CheckMailIds", "GetMailById", "DeleteMailById",
                      "WatchMail", "StopWatch", "RenewWatch", "WatchStatus"],
    "chimebox.func": ["PlaySound", "StopSound"],
}
# The logins named by a record (maillib/login_exports.cpp).
SHIPPED_MODULES["postwren.func"] += ["CheckMailAs", "GetMailAs", "DeleteMailAs"]
# The watches of logins named by a record (maillib/watch_exports.cpp).
SHIPPED_MODULES["postwren.func"] += ["WatchMailAs", "RenewWatchWith"]

RT_DIALOG = 5
RT_VERSION = 16
ABOUT_DIALOG = 106
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class PeImage:
    """Just enough of a PE file to find its resources: sections and the resource data directory."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x10B:
            raise ValueError("not PE32")
        self.resource_rva, self.resource_size = struct.unpack_from("<II", data, optional + 96 + 2 * 8)
        self.sections = []
        for i in range(sections):
            header = optional + optional_size + 40 * i
            virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", data, header + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address %#x is in no section" % rva)

    def resources(self, type_id, name_id=None):
        """The data of every resource of one numeric type (and name), over all names and languages."""
        if not self.resource_rva:
            return []
        base = self.offset(self.resource_rva)
        found = []

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * i)
                yield name, target

        def leaves(target, wanted_name=None):
            if target & 0x80000000:
                for name, child in entries(target & 0x7FFFFFFF):
                    if wanted_name is None or name == wanted_name:
                        yield from leaves(child)
            else:
                rva, size = struct.unpack_from("<II", self.data, base + target)
                yield self.data[self.offset(rva):self.offset(rva) + size]

        for name, target in entries(0):
            if name == type_id:
                found += list(leaves(target, name_id))
        return found


def _align4(offset):
    return (offset + 3) & ~3


def parse_version_node(block, offset=0):
    """One node of a version resource: (key, value, children); value is text for text nodes."""
    length, value_length, kind = struct.unpack_from("<HHH", block, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[key_start:key_end].decode("utf-16-le")
    value_start = _align4(key_end + 2)
    if kind == 1 and value_length:  # a string: text up to its terminator, no children
        return key, block[value_start:end].decode("utf-16-le", "replace").split("\0", 1)[0], []
    if kind == 1:
        value, value_end = "", value_start
    else:
        value = block[value_start:value_start + value_length]
        value_end = value_start + value_length
    children = []
    child = _align4(value_end)
    while child + 6 <= end:
        node = parse_version_node(block, child)
        children.append(node)
        child = _align4(child + struct.unpack_from("<H", block, child)[0])
    return key, value, children


def version_failures(data, file_name, version):
    numbers = [int(part) for part in version.split(".")]
    expected = tuple((numbers + [0, 0, 0, 0])[:4])
    try:
        blocks = PeImage(data).resources(RT_VERSION)
    except (ValueError, struct.error) as error:
        return ["resources cannot be read: %s" % error]
    if len(blocks) != 1:
        return ["%d version resources, expected one" % len(blocks)]
    key, fixed, children = parse_version_node(blocks[0])
    failures = []
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        return ["the version resource has no fixed file information"]
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        failures.append("the fixed file information has signature %#x" % signature)
    for what, ms, ls in (("file", file_ms, file_ls), ("product", product_ms, product_ls)):
        found = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        if found != expected:
            failures.append("fixed %s version %s, expected %s" % (what, ".".join(map(str, found)),
                                                                  ".".join(map(str, expected))))
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, values in tables:
                strings.update({name: text for name, text, _ in values})
    wanted = {"FileVersion": version, "ProductVersion": version, "OriginalFilename": file_name}
    for name, value in wanted.items():
        if strings.get(name) != value:
            failures.append("version string %s is %r, expected %r" % (name, strings.get(name), value))
    if not strings.get("FileDescription"):
        failures.append("no FileDescription in the version resource")
    return failures


def about_box_failures(data, version):
    """The docklet's About box must show the source tree's version ("Version 2.2")."""
    text = ("Version " + version).encode("utf-16-le")
    try:
        templates = PeImage(data).resources(RT_DIALOG, ABOUT_DIALOG)
    except (ValueError, struct.error) as error:
        return ["resources cannot be read: %s" % error]
    if not templates:
        return ["no About dialog (template %d)" % ABOUT_DIALOG]
    if not any(text + b"\0\0" in template for template in templates):
        return ["the About dialog does not show \"Version %s\"" % version]
    return []


def check_module(objdump, path, version=None, file_name=None):
    """The failures of one binary (an empty list when it is sound), and its imports."""
    file_name = file_name or os.path.basename(path)
    dump = subprocess.run([objdump, "-p", path], capture_output=True, text=True)
    if dump.returncode != 0:
        return ["cannot be read: %s" % dump.stderr.strip()], set()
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
    expected = SHIPPED_MODULES.get(file_name)
    if expected is not None:
        table = text.split("[Ordinal/Name Pointer] Table", 1)
        exports = re.findall(r"^\s+\[\s*\d+\]\s+(\S+)\s*$", table[1], re.M) if len(table) == 2 else []
        if sorted(exports) != sorted(expected):
            failures.append(f"exports {sorted(exports)}, expected exactly {sorted(expected)}")
    if version is not None:
        with open(path, "rb") as f:
            data = f.read()
        failures += version_failures(data, file_name, version)
        if file_name == "postwren.dll":
            failures += about_box_failures(data, version)
    return failures, imports


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("objdump")
    parser.add_argument("file")
    parser.add_argument("--version", help="the version the module's version resource must carry")
    args = parser.parse_args()
    failures, imports = check_module(args.objdump, args.file, args.version)
    for failure in failures:
        print(f"{args.file}: {failure}")
    print(f"{args.file}: {'FAILED' if failures else 'ok'} (imports: {', '.join(sorted(imports))})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
