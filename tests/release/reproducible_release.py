#!/usr/bin/env python3
"""The release, built twice: the first build from the source tree (the zip that the other release
tests check and install), the second from a copy of the tree in another place, later, in a build folder
of another path and length. The modules, their debug information and the zip must be identical, and
hold none of those paths.

usage: reproducible_release.py build --source DIR --build DIR [--jobs N]
       reproducible_release.py compare --source DIR --first DIR --work DIR --version V [--jobs N]
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

SKIPPED_TOP = {".git", "build", "dist"}


def source_files(source):
    # What a checkout holds (tracked and new files, nothing ignored), or every file outside build output.
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True)
    if listed.returncode == 0:
        return [name for name in listed.stdout.decode().split("\0") if name]
    names = []
    for directory, subdirectories, files in os.walk(source):
        if directory == source:
            subdirectories[:] = [d for d in subdirectories if d not in SKIPPED_TOP]
        names += [os.path.relpath(os.path.join(directory, f), source) for f in files]
    return names


def copy_source(source, target):
    for name in source_files(source):
        origin = os.path.join(source, name)
        if not os.path.isfile(origin):
            continue  # deleted but not yet committed
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(origin, os.path.join(target, name))


def run_build(source, build, jobs, log_path):
    toolchain = os.path.join(source, "cmake", "toolchain-mingw-i686.cmake")
    with open(log_path, "w") as log:
        for command in (["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                         "-DCMAKE_TOOLCHAIN_FILE=" + toolchain],
                        ["cmake", "--build", build, "-j", str(jobs), "--target", "release_zip"]):
            if subprocess.run(command, stdout=log, stderr=subprocess.STDOUT).returncode != 0:
                return False
    return True


def released_files(build, version):
    release = os.path.join(build, "release")
    files = {"postwren-docklet-%s.zip" % version: os.path.join(release, "postwren-docklet-%s.zip" % version)}
    for directory, _, names in os.walk(release):
        for name in names:
            path = os.path.join(directory, name)
            files.setdefault(os.path.relpath(path, release), path)
    return files


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def compare(first, second, version, leaked_paths):
    a, b = released_files(first, version), released_files(second, version)
    failures = []
    if sorted(a) != sorted(b):
        failures.append("the builds made different files: %s against %s" % (sorted(a), sorted(b)))
    for name in sorted(set(a) & set(b)):
        with open(a[name], "rb") as f:
            bytes_a = f.read()
        with open(b[name], "rb") as f:
            bytes_b = f.read()
        for path in leaked_paths:
            if path.encode() in bytes_a or path.encode() in bytes_b:
                failures.append("%s contains the path %s" % (name, path))
        if bytes_a != bytes_b:
            failures.append("%s differs (%d and %d bytes, first difference at offset %#x)" % (
                name, len(bytes_a), len(bytes_b), first_difference(bytes_a, bytes_b)))
    return sorted(a), failures


def build_command(args):
    build = os.path.abspath(args.build)
    shutil.rmtree(build, ignore_errors=True)
    os.makedirs(build)
    started = time.monotonic()
    if not run_build(os.path.abspath(args.source), build, args.jobs, build + ".log"):
        with open(build + ".log") as f:
            print(f.read()[-4000:])
        print("FAILED: the release build in %s failed (log %s.log)" % (build, build))
        return 1
    print("release build in %s: %.1f s" % (build, time.monotonic() - started))
    return 0


def compare_command(args):
    source, first, work = (os.path.abspath(p) for p in (args.source, args.first, args.work))
    shutil.rmtree(work, ignore_errors=True)
    copied_source = os.path.join(work, "postwren-source")
    copy_source(source, copied_source)
    args.source, args.build = copied_source, os.path.join(work, "second-build-elsewhere")
    if build_command(args) != 0:
        return 1
    names, failures = compare(first, args.build, args.version, [source, copied_source, first, args.build])
    for failure in failures:
        print("FAILED: " + failure)
    print("%s: %s" % ("FAILED" if failures else "identical", ", ".join(names)))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    build = commands.add_parser("build")
    build.add_argument("--build", required=True)
    compare_parser = commands.add_parser("compare")
    compare_parser.add_argument("--first", required=True)
    compare_parser.add_argument("--work", required=True)
    compare_parser.add_argument("--version", required=True)
    for command in (build, compare_parser):
        command.add_argument("--source", required=True)
        command.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    return build_command(args) if args.command == "build" else compare_command(args)


if __name__ == "__main__":
    sys.exit(main())
