#!/usr/bin/env python3
"""Starts and stops the test mail servers of one build tree:

  servers.py start DIR   fresh mailboxes, certificates, two Dovecot instances and the fault server;
                         writes DIR/servers.env (key=value lines) once all of them answer
  servers.py stop DIR    stops what start started (by the process ids it recorded)

See README.md for the keys of servers.env and how tests change mailboxes."""

import json
import os
import random
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import certificates  # noqa: E402
import dovecot_fixture  # noqa: E402
import mailboxes  # noqa: E402
from fault_server import PASSWORD as FAULT_PASSWORD, SCENARIOS, USER as FAULT_USER  # noqa: E402
from imap_faults import IMAP_SCENARIOS, trash_folder  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ALL_SCENARIOS = dict(SCENARIOS, **IMAP_SCENARIOS)
FAULT_TLS = [name for name, b in ALL_SCENARIOS.items() if "implicit_tls" in b]


def tls_ports_free(address):
    for port in (993, 995):
        with socket.socket() as s:
            try:
                s.bind((address, port))
            except OSError:
                return False
    return True


def pick_tls_addresses(count):
    """Loopback addresses (127.0.0.0/8 is all loopback) on which ports 993 and 995 are free: the
    library uses implicit TLS on those ports only (without a scheme in the host), and several build
    trees may run their servers at once."""
    rng = random.Random()
    for _ in range(200):
        base = "127.%d.%d." % (rng.randint(1, 254), rng.randint(1, 254))
        addresses = [base + str(10 + i) for i in range(count)]
        if all(tls_ports_free(a) for a in addresses):
            return addresses
    raise RuntimeError("no loopback address with ports 993 and 995 free")


def stop(root):
    """Ends everything at once: a Dovecot master takes a few seconds to wind down its children."""
    pids = [dovecot_fixture.Dovecot(os.path.join(root, name), "").master_pid()
            for name in ("dovecot-tls", "dovecot-apop")]
    pid_file = os.path.join(root, "fault-server.pid")
    if os.path.exists(pid_file):
        with open(pid_file) as f:
            pids.append(int(f.read().strip() or 0))
        os.remove(pid_file)
    dovecot_fixture.terminate_and_wait([pid for pid in pids if pid])
    env = os.path.join(root, "servers.env")
    if os.path.exists(env):
        os.remove(env)


def fill_fault_mailboxes(folder):
    messages = mailboxes.plain_set()
    for name in ALL_SCENARIOS:
        scenario = os.path.join(folder, name)
        os.makedirs(scenario, exist_ok=True)
        for old in os.listdir(scenario):
            os.remove(os.path.join(scenario, old))
        if name in IMAP_SCENARIOS:
            shutil.rmtree(trash_folder(folder, name), ignore_errors=True)
        batch = list(messages)
        if name == "no-top":
            # A body far longer than a header fetch should read: the check must not download it.
            batch.insert(1, mailboxes.message("Big Sender <big@example.org>", "A big one",
                                              ("0123456789" * 7 + "\n") * 40000))
        for i, data in enumerate(batch):
            with open(os.path.join(scenario, "%d-%02d.eml" % (time.time_ns(), i)), "wb") as f:
                f.write(data)


def start(root):
    root = os.path.abspath(root)
    stop(root)
    os.makedirs(root, exist_ok=True)
    tls_addresses = pick_tls_addresses(1 + len(FAULT_TLS))
    # The fault server serves the CRL on one port; nothing listens on the next; the tests run the
    # revocation servers of the last two themselves.
    crl_port, offline_port = dovecot_fixture.free_port(), dovecot_fixture.free_port()
    own_crl_port, silent_crl_port = dovecot_fixture.free_port(), dovecot_fixture.free_port()
    certs = certificates.make_certificates(os.path.join(root, "certs"), ["127.0.0.1"] + tls_addresses, crl_port,
                                           offline_port, own_crl_port, silent_crl_port)
    mail_root = os.path.join(root, "mail")
    dovecot_fixture.populate(mail_root)

    tls = dovecot_fixture.Dovecot(os.path.join(root, "dovecot-tls"), "tests-tls-%d" % os.getpid(),
                                  certs["good"], tls_addresses[0])
    apop = dovecot_fixture.Dovecot(os.path.join(root, "dovecot-apop"), "tests-apop-%d" % os.getpid())
    for server in (tls, apop):
        server.write_config(mail_root)
        server.start()

    fault_mail = os.path.join(root, "fault-mail")
    fault_logs = os.path.join(root, "fault-logs")
    fill_fault_mailboxes(fault_mail)
    if os.path.isdir(fault_logs):
        for old in os.listdir(fault_logs):
            os.remove(os.path.join(fault_logs, old))
    cert_file = os.path.join(root, "fault-certs.json")
    with open(cert_file, "w") as f:
        json.dump({k: v for k, v in certs.items() if k not in ("ca", "crl", "own-crl")}, f)
    ports_file = os.path.join(root, "fault-ports.json")
    if os.path.exists(ports_file):
        os.remove(ports_file)
    with open(os.path.join(root, "fault-server.log"), "wb") as log:
        process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "fault_server.py"), "--mail", fault_mail, "--logs", fault_logs,
             "--certs", cert_file, "--tls-addresses", ",".join(tls_addresses[1:]), "--ports", ports_file,
             "--crl", certs["crl"], "--crl-port", str(crl_port)],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    with open(os.path.join(root, "fault-server.pid"), "w") as f:
        f.write(str(process.pid))
    for _ in range(200):
        if os.path.exists(ports_file) or process.poll() is not None:
            break
        time.sleep(0.05)
    if not os.path.exists(ports_file):
        raise RuntimeError("the fault server did not start; see fault-server.log")
    with open(ports_file) as f:
        fault_ports = json.load(f)

    values = {
        "dovecot_host": "127.0.0.1",
        "dovecot_port": tls.port,
        "dovecot_tls_host": tls_addresses[0],
        "dovecot_tls_port": 995,
        "dovecot_apop_port": apop.port,
        "dovecot_imap_port": tls.imap_port,
        "dovecot_imaps_port": 993,
        "dovecot_plain_imap_port": apop.imap_port,
        "dovecot_log": tls.log,
        "dovecot_apop_log": apop.log,
        "mail_root": mail_root,
        "ca_cert": certs["ca"],
        "large_count": dovecot_fixture.LARGE_COUNT,
        "fault_user": FAULT_USER,
        "fault_password": FAULT_PASSWORD,
        "fault_mail": fault_mail,
        "fault_logs": fault_logs,
        "scratch_password": dovecot_fixture.SCRATCH_PASSWORD,
        "own_crl_port": own_crl_port,
        "own_crl": certs["own-crl"],
        "silent_crl_port": silent_crl_port,
    }
    for user, password in dovecot_fixture.USERS.items():
        values["password_" + user] = password
    for name, (host, port) in fault_ports.items():
        key = name.replace("-", "_")
        values["fault_%s_host" % key] = host
        values["fault_%s_port" % key] = port
    env = os.path.join(root, "servers.env")
    with open(env + ".tmp", "w", encoding="utf-8") as f:
        for key, value in values.items():
            f.write("%s=%s\n" % (key, value))
    os.rename(env + ".tmp", env)
    print("test servers ready: " + env)


def read_env(path):
    """The key=value pairs start() wrote."""
    values = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            values[key] = value
    return values


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        print(__doc__)
        sys.exit(2)
    if sys.argv[1] == "start":
        try:
            start(sys.argv[2])
        except Exception:
            stop(os.path.abspath(sys.argv[2]))
            raise
    else:
        stop(os.path.abspath(sys.argv[2]))


if __name__ == "__main__":
    main()
