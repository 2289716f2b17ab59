#!/usr/bin/env python3
"""The sign-in test servers of one build tree: the test authorization server (oauth_provider.py) and a
Dovecot instance whose oauth2 passdb asks that server about every bearer token it is given.

  dovecot_oauth.py start DIR SERVERS_DIR   starts both; the certificates come from the test CA of
                                           SERVERS_DIR (servers.py start ran there, so the Wine prefix
                                           trusts it); writes DIR/signin.env once both answer
  dovecot_oauth.py stop DIR                stops what start started

Dovecot: IMAP (STARTTLS) and IMAPS, POP3 (STLS) and POP3S on loopback ports of their own, every login
inside TLS only. XOAUTH2 and OAUTHBEARER go to the oauth2 passdb (username_attribute = email, so the
token's user must be the login's), PLAIN and LOGIN to a password passdb for the password users. The
auth penalty is off: the sign-in tests fail logins on purpose.

signin.env keys: provider_issuer, provider_host, provider_https_port, provider_http_port,
provider_revoked_port (the same server behind a certificate the test CA revoked),
provider_dir (where oauth_provider.py's per-client settings and requests.log live), oauth_host,
oauth_imap_port, oauth_imaps_port, oauth_pop3_port, oauth_pop3s_port, oauth_log, oauth_mail_root,
oauth_users (comma-free list, separated by spaces), oauth_tricky_user (a user name with "," and "="),
password_user, password_user_password, ca_cert."""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import certificates  # noqa: E402
import dovecot_fixture  # noqa: E402
import mailboxes  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OAUTH_USERS = ["oauth%d@example.org" % i for i in range(1, 19)]
# The gs2 header of OAUTHBEARER escapes "," and "=" in the user name: this one proves the escaping.
TRICKY_USER = "an,odd=user@example.org"
PASSWORD_USER, PASSWORD = "plainuser", "plain-secret"

_CONFIG = """instance_name = {name}
base_dir = {root}/run
state_dir = {root}/state
log_path = {root}/dovecot.log
info_log_path = {root}/dovecot.log
protocols = pop3 imap
listen = 127.0.0.1
ssl = required
ssl_cert = <{cert}
ssl_key = <{key}
ssl_dh = </usr/share/dovecot/dh.pem
disable_plaintext_auth = yes
auth_mechanisms = plain login xoauth2 oauthbearer
auth_username_chars = abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890.-_@,=
auth_failure_delay = 0
auth_verbose = yes
passdb {{
  driver = oauth2
  mechanisms = xoauth2 oauthbearer
  args = {root}/oauth2.conf
}}
passdb {{
  driver = passwd-file
  mechanisms = plain login
  args = scheme=PLAIN username_format=%u {root}/users
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {root}/users
}}
first_valid_uid = 1
mail_location = maildir:~/Maildir
mail_max_userip_connections = 100
service anvil {{
  unix_listener anvil-auth-penalty {{
    mode = 0
  }}
}}
service pop3-login {{
  service_count = 0
  inet_listener pop3 {{
    port = {pop3_port}
  }}
  inet_listener pop3s {{
    port = {pop3s_port}
    ssl = yes
  }}
}}
service imap-login {{
  service_count = 0
  inet_listener imap {{
    port = {imap_port}
  }}
  inet_listener imaps {{
    port = {imaps_port}
    ssl = yes
  }}
}}
"""

# An IP literal: the auth process resolves names through a DNS client of its own.
_OAUTH2_CONFIG = """introspection_mode = post
introspection_url = http://{user}:{secret}@127.0.0.1:{port}/introspect
username_attribute = email
active_attribute = active
active_value = true
force_introspection = yes
scope = mail
"""


def wait_for_file(path, process, seconds=20):
    end = time.time() + seconds
    while not os.path.exists(path):
        if process.poll() is not None or time.time() > end:
            raise RuntimeError("%s did not appear" % path)
        time.sleep(0.05)


def write_users(root, mail_root):
    lines = []
    for user in OAUTH_USERS + [TRICKY_USER]:
        # Token users have no password: the oauth2 passdb alone lets them in.
        lines.append("%s::65534:65534::%s::" % (user, os.path.join(mail_root, user)))
    lines.append("%s:{PLAIN}%s:65534:65534::%s::nodelay" % (PASSWORD_USER, PASSWORD,
                                                           os.path.join(mail_root, PASSWORD_USER)))
    with open(os.path.join(root, "users"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def populate(mail_root):
    for user in OAUTH_USERS + [TRICKY_USER, PASSWORD_USER]:
        mailboxes.fill(os.path.join(mail_root, user, "Maildir"), mailboxes.plain_set())
    for folder, dirs, files in os.walk(mail_root):
        os.chmod(folder, 0o777)
        for name in files:
            os.chmod(os.path.join(folder, name), 0o666)


def provider_pid(root):
    try:
        with open(os.path.join(root, "provider", "provider.json")) as f:
            return int(json.load(f)["pid"])
    except (OSError, ValueError, KeyError):
        return None


def stop(root):
    pids = [dovecot_fixture.Dovecot(os.path.join(root, "dovecot"), "").master_pid(), provider_pid(root)]
    dovecot_fixture.terminate_and_wait([pid for pid in pids if pid])
    for name in ("signin.env", os.path.join("provider", "provider.json")):
        path = os.path.join(root, name)
        if os.path.exists(path):
            os.remove(path)


def start(root, servers_root):
    root = os.path.abspath(root)
    stop(root)
    certs = os.path.join(root, "certs")
    os.makedirs(certs, exist_ok=True)
    # The CA of the mail test servers, which the Wine prefix trusts; it exists once servers.py ran.
    servers_certs = os.path.join(os.path.abspath(servers_root), "certs")
    ca_key, ca_cert = certificates._make_ca(servers_certs, "test-ca", "Mail Test CA")
    # The address as a DNS name too: Wine's name check reads only the DNS names.
    cert, key = certificates._sign(certs, ca_key, ca_cert, "server", "localhost",
                                   "DNS:localhost,IP:127.0.0.1,DNS:127.0.0.1")

    provider_dir = os.path.join(root, "provider")
    if os.path.isdir(provider_dir):
        for name in ("requests.log",):
            if os.path.exists(os.path.join(provider_dir, name)):
                os.remove(os.path.join(provider_dir, name))
    os.makedirs(provider_dir, exist_ok=True)
    info_path = os.path.join(provider_dir, "provider.json")
    with open(os.path.join(root, "provider.log"), "wb") as log:
        # The certificate the mail servers' fault server lists as revoked in the CRL it serves.
        revoked = [os.path.join(servers_certs, "revoked." + ext) for ext in ("crt", "key")]
        extra = ["--revoked-cert", revoked[0], "--revoked-key", revoked[1]] if os.path.exists(revoked[0]) else []
        process = subprocess.Popen([sys.executable, os.path.join(HERE, "oauth_provider.py"), "serve", provider_dir,
                                    "--cert", cert, "--key", key] + extra,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
    wait_for_file(info_path, process)
    with open(info_path) as f:
        info = json.load(f)

    dovecot_root = os.path.join(root, "dovecot")
    for sub in ("run", "state"):
        os.makedirs(os.path.join(dovecot_root, sub), exist_ok=True)
    mail_root = os.path.join(root, "mail")
    if os.path.exists(mail_root):
        import shutil
        shutil.rmtree(mail_root)
    populate(mail_root)
    write_users(dovecot_root, mail_root)
    log_path = os.path.join(dovecot_root, "dovecot.log")
    if os.path.exists(log_path):
        os.remove(log_path)
    ports = {name: dovecot_fixture.free_port() for name in ("imap_port", "imaps_port", "pop3_port", "pop3s_port")}
    with open(os.path.join(dovecot_root, "oauth2.conf"), "w") as f:
        f.write(_OAUTH2_CONFIG.format(user=info["introspection_user"], secret=info["introspection_secret"],
                                      port=info["http_port"]))
    config = os.path.join(dovecot_root, "dovecot.conf")
    with open(config, "w") as f:
        f.write(_CONFIG.format(name="tests-oauth-%d" % os.getpid(), root=dovecot_root, cert=cert, key=key, **ports))
    subprocess.run(["dovecot", "-c", config], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    dovecot_fixture.wait_for_greeting("127.0.0.1", ports["pop3_port"])
    for name in ("imap_port", "imaps_port", "pop3s_port"):
        dovecot_fixture.wait_for_port("127.0.0.1", ports[name])

    values = {
        "provider_issuer": info["issuer"],
        "provider_host": "127.0.0.1",
        "provider_https_port": info["https_port"],
        "provider_http_port": info["http_port"],
        "provider_dir": provider_dir,
        "provider_revoked_port": info.get("revoked_https_port", 0),
        "oauth_host": "127.0.0.1",
        "oauth_log": log_path,
        "oauth_mail_root": mail_root,
        "oauth_users": " ".join(OAUTH_USERS),
        "oauth_tricky_user": TRICKY_USER,
        "password_user": PASSWORD_USER,
        "password_user_password": PASSWORD,
        "ca_cert": ca_cert,
    }
    values.update({"oauth_" + name: port for name, port in ports.items()})
    env = os.path.join(root, "signin.env")
    with open(env + ".tmp", "w", encoding="utf-8") as f:
        for k, v in values.items():
            f.write("%s=%s\n" % (k, v))
    os.replace(env + ".tmp", env)
    print("sign-in servers ready: " + env)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("start", "stop") or (sys.argv[1] == "start" and len(sys.argv) != 4):
        print(__doc__)
        sys.exit(2)
    if sys.argv[1] == "start":
        try:
            start(sys.argv[2], sys.argv[3])
        except Exception:
            stop(os.path.abspath(sys.argv[2]))
            raise
    else:
        stop(os.path.abspath(sys.argv[2]))


if __name__ == "__main__":
    main()
