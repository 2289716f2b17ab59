"""An isolated Dovecot POP3 and IMAP server on loopback, configured and populated in a folder of the build
tree. Never touches the system instance."""

import os
import shutil
import signal
import socket
import subprocess
import time

import mailboxes

# Test users: name -> (password, what their mailbox starts with).
USERS = {
    "ann": "ann-secret",
    "tricky": "tricky-secret",
    "large": "large-secret",
    # SASL PLAIN carries UTF-8: a password outside ASCII shows whether the client converts it.
    "umlaut": "gr\u00fc\u00dfe-secret",
}
# Empty mailboxes for tests that change them: scratch* for POP3, imap* for the IMAP tests (IMAP
# sessions leave flags and folders behind that POP3 tests need not see).
SCRATCH_USERS = ["scratch%d" % i for i in range(1, 17)] + ["imap%d" % i for i in range(1, 9)]
# Watched over IMAP IDLE by the mail library's watch tests.
SCRATCH_USERS += ["idle%d" % i for i in range(1, 6)]
SCRATCH_PASSWORD = "scratch-secret"
LARGE_COUNT = 1200

_CONFIG = """instance_name = {name}
base_dir = {root}/run
state_dir = {root}/state
log_path = {root}/dovecot.log
info_log_path = {root}/dovecot.log
protocols = pop3 imap
listen = 127.0.0.1
disable_plaintext_auth = no
auth_mechanisms = plain login apop cram-md5
auth_failure_delay = 0
auth_verbose = yes
ssl = {ssl}
{ssl_files}
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {root}/users
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {root}/users
}}
first_valid_uid = 1
mail_location = maildir:~/Maildir
mail_max_userip_connections = 100
# What each IMAP session fetched, deleted and moved, at its end: how tests see what a check cost.
imap_logout_format = in=%i out=%o fetch_hdr=%{{fetch_hdr_count}} fetch_body=%{{fetch_body_count}} deleted=%{{deleted}} expunged=%{{expunged}} trashed=%{{trashed}}
# The trash: made for every user on the TLS instance; on the other only where a test makes one.
namespace inbox {{
  inbox = yes
  mailbox Trash {{
    special_use = \\Trash
{trash_auto}
  }}
}}
service pop3-login {{
  service_count = 0
  process_min_avail = 2
  inet_listener pop3 {{
    port = {port}
  }}
{tls_listener}
}}
service imap-login {{
  service_count = 0
  process_min_avail = 2
  inet_listener imap {{
    port = {imap_port}
  }}
{imaps_listener}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def write_users(root, mail_root):
    lines = []
    for user, password in list(USERS.items()) + [(u, SCRATCH_PASSWORD) for u in SCRATCH_USERS]:
        home = os.path.join(mail_root, user)
        # nodelay: a test's wrong password must not slow down the logins of the tests after it.
        lines.append("%s:{PLAIN}%s:65534:65534::%s::nodelay" % (user, password, home))
    with open(os.path.join(root, "users"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def populate(mail_root):
    """Fresh mailboxes for every user. The mail folders belong to the unprivileged user Dovecot
    switches to, and stay writable for the tests, which add and remove messages directly."""
    if os.path.exists(mail_root):
        shutil.rmtree(mail_root)
    sets = {"ann": mailboxes.plain_set(), "tricky": mailboxes.tricky_set(),
            "large": mailboxes.large_set(LARGE_COUNT)}
    for user in list(USERS) + SCRATCH_USERS:
        maildir = os.path.join(mail_root, user, "Maildir")
        mailboxes.fill(maildir, sets.get(user, []))
    for folder, dirs, files in os.walk(mail_root):
        os.chmod(folder, 0o777)
        for name in files:
            os.chmod(os.path.join(folder, name), 0o666)


class Dovecot:
    def __init__(self, root, name, ssl_paths=None, tls_address=None):
        """ssl_paths: (cert, key) to offer STLS on the plain port and implicit TLS on port 995 of
        tls_address; None for a server without TLS (which then offers APOP)."""
        self.root = root
        self.name = name
        self.ssl_paths = ssl_paths
        self.tls_address = tls_address
        self.config = os.path.join(root, "dovecot.conf")
        self.port = None
        self.imap_port = None

    def write_config(self, mail_root):
        os.makedirs(self.root, exist_ok=True)
        for sub in ("run", "state"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        write_users(self.root, mail_root)
        if os.path.exists(self.log):
            os.remove(self.log)  # tests read it: only this run's lines
        self.port = free_port()
        self.imap_port = free_port()
        if self.ssl_paths:
            ssl = "yes"
            ssl_files = "ssl_cert = <%s\nssl_key = <%s\nssl_dh = </usr/share/dovecot/dh.pem" % self.ssl_paths
            tls_listener = "  inet_listener pop3s {\n    address = %s\n    port = 995\n    ssl = yes\n  }" % (
                self.tls_address)
            imaps_listener = tls_listener.replace("pop3s", "imaps").replace("995", "993")
        else:
            ssl, ssl_files, tls_listener, imaps_listener = "no", "", "", ""
        with open(self.config, "w") as f:
            f.write(_CONFIG.format(name=self.name, root=self.root, ssl=ssl, ssl_files=ssl_files, port=self.port,
                                   tls_listener=tls_listener, imap_port=self.imap_port,
                                   imaps_listener=imaps_listener,
                                   trash_auto="    auto = create" if self.ssl_paths else ""))

    def start(self):
        self.stop()
        subprocess.run(["dovecot", "-c", self.config], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_greeting("127.0.0.1", self.port)
        wait_for_port("127.0.0.1", self.imap_port)
        if self.ssl_paths:
            wait_for_port(self.tls_address, 995)
            wait_for_port(self.tls_address, 993)

    def master_pid(self):
        try:
            with open(os.path.join(self.root, "run", "master.pid")) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None

    def stop(self):
        """Ends the instance through its master process (SIGTERM ends the whole instance; doveadm
        stop does the same but waits seconds longer)."""
        pid = self.master_pid()
        if pid:
            terminate_and_wait([pid])

    @property
    def log(self):
        return os.path.join(self.root, "dovecot.log")


def wait_for_port(host, port, seconds=10):
    end = time.time() + seconds
    while True:
        try:
            with socket.create_connection((host, port), timeout=1):
                return
        except OSError:
            if time.time() > end:
                raise
            time.sleep(0.05)


def wait_for_greeting(host, port, seconds=10):
    end = time.time() + seconds
    while True:
        try:
            with socket.create_connection((host, port), timeout=2) as s:
                if s.recv(100).startswith(b"+OK"):
                    return
        except OSError:
            pass
        if time.time() > end:
            raise RuntimeError("no POP3 greeting on %s:%d" % (host, port))
        time.sleep(0.05)


def process_gone(pid):
    """True once PID has exited (a zombie nobody reaped counts as gone)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def terminate_and_wait(pids, seconds=10):
    """Sends SIGTERM to every process of PIDS (processes this fixture started) and waits for them."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    end = time.time() + seconds
    while not all(process_gone(pid) for pid in pids) and time.time() < end:
        time.sleep(0.02)
