#!/usr/bin/env python3
"""Makes the release: the docklet folder a user installs, and the zip that carries it.

Each module is stripped into the folder; its debug information goes to --debug-dir (not shipped), and
the stripped module names it (.gnu_debuglink) so that a debugger finds it. The zip holds the folder
with its entries in a fixed order, all with the same time (--date-epoch) and the attributes Windows
itself gives, so that two builds of one tree give the same bytes.

usage: make_release.py --objcopy OBJCOPY --stage DIR --folder NAME --debug-dir DIR --zip FILE
                       --date-epoch SECONDS --readme FILE --module FILE... --image FILE...
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import zipfile

DOS_EPOCH = 315532800  # 1980-01-01: zip times cannot be earlier
DOS_DIRECTORY = 0x10
DOS_ARCHIVE = 0x20


def strip_module(objcopy, module, shipped, debug_file):
    # objcopy stamps a PE header it rewrites with the current time unless SOURCE_DATE_EPOCH says
    # otherwise; 0 is what the linker leaves (--no-insert-timestamp).
    env = dict(os.environ, SOURCE_DATE_EPOCH="0")
    subprocess.run([objcopy, "--only-keep-debug", module, debug_file], check=True, env=env)
    subprocess.run([objcopy, "--strip-all", "--add-gnu-debuglink=" + debug_file, module, shipped], check=True,
                   env=env)


def stage(args):
    folder = os.path.join(args.stage, args.folder)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "images"))
    os.makedirs(args.debug_dir, exist_ok=True)
    for module in args.module:
        name = os.path.basename(module)
        strip_module(args.objcopy, module, os.path.join(folder, name), os.path.join(args.debug_dir, name + ".debug"))
    for image in args.image:
        shutil.copyfile(image, os.path.join(folder, "images", os.path.basename(image)))
    shutil.copyfile(args.readme, os.path.join(folder, "README.txt"))
    return folder


def entry(name, epoch, attributes):
    info = zipfile.ZipInfo(name, time.gmtime(max(epoch, DOS_EPOCH))[:6])
    info.create_system = 0  # MS-DOS/Windows: external_attr holds DOS attributes
    info.external_attr = attributes
    return info


def write_zip(folder, zip_path, epoch):
    root = os.path.dirname(folder)
    names = []
    for directory, subdirectories, files in os.walk(folder):
        relative = os.path.relpath(directory, root).replace(os.sep, "/")
        names.append(relative + "/")
        names += [relative + "/" + f for f in files]
    partial = zip_path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in sorted(names):
            if name.endswith("/"):
                archive.writestr(entry(name, epoch, DOS_DIRECTORY), b"")
                continue
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            archive.writestr(entry(name, epoch, DOS_ARCHIVE), data, compress_type=zipfile.ZIP_DEFLATED,
                             compresslevel=9)
    os.replace(partial, zip_path)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--objcopy", "--stage", "--folder", "--debug-dir", "--zip", "--readme"):
        parser.add_argument(option, required=True)
    parser.add_argument("--date-epoch", type=int, required=True)
    parser.add_argument("--module", action="append", required=True)
    parser.add_argument("--image", action="append", required=True)
    args = parser.parse_args()
    write_zip(stage(args), args.zip, args.date_epoch)
    return 0


if __name__ == "__main__":
    sys.exit(main())
