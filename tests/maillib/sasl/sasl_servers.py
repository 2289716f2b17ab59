#!/usr/bin/env python3
"""What the token login tests of the mail library add to the sign-in test servers
(tests/servers/dovecot_oauth.py, which must be running):

  sasl_servers.py start DIR SIGNIN_DIR SERVERS_DIR   a second Dovecot beside the sign-in one that offers
                                                     XOAUTH2 alone (its oauth2 passdb asks the same
                                                     authorization server), and access tokens from that
                                                     server for the users of both; writes DIR/sasl.env
  sasl_servers.py stop DIR                           stops what start started

The sign-in Dovecot offers OAUTHBEARER and XOAUTH2, and the library takes OAUTHBEARER there: the second
one is how the library's XOAUTH2 meets a real server.

sasl.env keys: xoauth2_imap_port, xoauth2_imaps_port, xoauth2_pop3_port, xoauth2_pop3s_port, xoauth2_log,
xoauth2_mail_root, xoauth2_tricky_user, and token_<name> for each token: live ones named by their user
(token_oauth5 ...), "expired" (for oauth9, expired as soon as issued), "tricky" and "xoauth2_tricky" for
the users with "," and "=" in their names. Tokens live a day, so that long test runs stay within it."""

import base64
import hashlib
import http.client
import json
import os
import secrets
import ssl
import subprocess
import sys
import urllib.parse

SERVERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "servers")
sys.path.insert(0, SERVERS)

import certificates  # noqa: E402
import dovecot_fixture  # noqa: E402
import dovecot_oauth  # noqa: E402
import mailboxes  # noqa: E402
import oauth_provider  # noqa: E402

LIVE_USERS = ["oauth%d@example.org" % i for i in range(5, 13)]
XOAUTH2_USERS = ["xoauth%d@example.org" % i for i in range(1, 5)]
XOAUTH2_TRICKY = "x,o=auth@example.org"
REDIRECT = "http://127.0.0.1:9/"
DAY = 86400


def read_env(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def issue_token(env, user, lifetime=DAY):
    """Signs USER in as a client would (authorize with PKCE, then the code grant): the access token."""
    client_id = "maillib-sasl-" + oauth_provider.safe_name(user)
    oauth_provider.configure(env["provider_dir"], client_id, {"user": user, "access_lifetime": lifetime})
    context = ssl.create_default_context(cafile=env["ca_cert"])
    verifier = secrets.token_urlsafe(40)
    challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
    query = urllib.parse.urlencode({"response_type": "code", "client_id": client_id, "redirect_uri": REDIRECT,
                                    "scope": "mail offline_access", "state": "s", "code_challenge": challenge,
                                    "code_challenge_method": "S256"})

    def request(method, path, body=None, headers=None):
        connection = http.client.HTTPSConnection(env["provider_host"], int(env["provider_https_port"]),
                                                 context=context, timeout=10)
        try:
            connection.request(method, path, body, headers or {})
            answer = connection.getresponse()
            return answer, answer.read()
        finally:
            connection.close()

    answer, _ = request("GET", "/authorize?" + query)
    location = urllib.parse.urlsplit(answer.getheader("Location", "")).query
    code = urllib.parse.parse_qs(location).get("code", [""])[0]
    if not code:
        raise RuntimeError("no code for %s: %s" % (user, location))
    form = urllib.parse.urlencode({"grant_type": "authorization_code", "code": code, "redirect_uri": REDIRECT,
                                   "code_verifier": verifier, "client_id": client_id})
    answer, body = request("POST", "/token", form, {"Content-Type": "application/x-www-form-urlencoded"})
    token = json.loads(body or b"{}").get("access_token")
    if answer.status != 200 or not token:
        raise RuntimeError("no token for %s: %d %r" % (user, answer.status, body))
    return token


def xoauth2_config(root):
    """The sign-in Dovecot's configuration with XOAUTH2 as its one bearer mechanism."""
    config = dovecot_oauth._CONFIG
    for old, new in (("auth_mechanisms = plain login xoauth2 oauthbearer", "auth_mechanisms = plain login xoauth2"),
                     ("  mechanisms = xoauth2 oauthbearer", "  mechanisms = xoauth2")):
        if old not in config:
            raise RuntimeError("the sign-in Dovecot's configuration changed: no %r" % old)
        config = config.replace(old, new)
    return config


def start_xoauth2_dovecot(root, signin_dir, servers_dir):
    dovecot_root = os.path.join(root, "dovecot")
    for sub in ("run", "state"):
        os.makedirs(os.path.join(dovecot_root, sub), exist_ok=True)
    certs = os.path.join(root, "certs")
    os.makedirs(certs, exist_ok=True)
    ca_key, ca_cert = certificates._make_ca(os.path.join(os.path.abspath(servers_dir), "certs"), "test-ca",
                                            "Mail Test CA")
    cert, key = certificates._sign(certs, ca_key, ca_cert, "server", "localhost",
                                   "DNS:localhost,IP:127.0.0.1,DNS:127.0.0.1")
    with open(os.path.join(signin_dir, "provider", "provider.json")) as f:
        provider = json.load(f)

    mail_root = os.path.join(root, "mail")
    if os.path.exists(mail_root):
        import shutil
        shutil.rmtree(mail_root)
    users = XOAUTH2_USERS + [XOAUTH2_TRICKY]
    for user in users:
        mailboxes.fill(os.path.join(mail_root, user, "Maildir"), mailboxes.plain_set())
    for folder, _, files in os.walk(mail_root):
        os.chmod(folder, 0o777)
        for name in files:
            os.chmod(os.path.join(folder, name), 0o666)
    with open(os.path.join(dovecot_root, "users"), "w", encoding="utf-8") as f:
        f.write("".join("%s::65534:65534::%s::\n" % (user, os.path.join(mail_root, user)) for user in users))
    log_path = os.path.join(dovecot_root, "dovecot.log")
    if os.path.exists(log_path):
        os.remove(log_path)
    ports = {name: dovecot_fixture.free_port() for name in ("imap_port", "imaps_port", "pop3_port", "pop3s_port")}
    with open(os.path.join(dovecot_root, "oauth2.conf"), "w") as f:
        f.write(dovecot_oauth._OAUTH2_CONFIG.format(user=provider["introspection_user"],
                                                    secret=provider["introspection_secret"],
                                                    port=provider["http_port"]))
    config = os.path.join(dovecot_root, "dovecot.conf")
    with open(config, "w") as f:
        f.write(xoauth2_config(dovecot_root).format(name="tests-xoauth2-%d" % os.getpid(), root=dovecot_root,
                                                    cert=cert, key=key, **ports))
    subprocess.run(["dovecot", "-c", config], check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    dovecot_fixture.wait_for_greeting("127.0.0.1", ports["pop3_port"])
    for name in ("imap_port", "imaps_port", "pop3s_port"):
        dovecot_fixture.wait_for_port("127.0.0.1", ports[name])
    values = {"xoauth2_" + name: port for name, port in ports.items()}
    values.update({"xoauth2_log": log_path, "xoauth2_mail_root": mail_root, "xoauth2_tricky_user": XOAUTH2_TRICKY})
    return values


def stop(root):
    pid = dovecot_fixture.Dovecot(os.path.join(root, "dovecot"), "").master_pid()
    if pid:
        dovecot_fixture.terminate_and_wait([pid])
    env = os.path.join(root, "sasl.env")
    if os.path.exists(env):
        os.remove(env)


def start(root, signin_dir, servers_dir):
    root = os.path.abspath(root)
    stop(root)
    os.makedirs(root, exist_ok=True)
    env = read_env(os.path.join(signin_dir, "signin.env"))
    values = start_xoauth2_dovecot(root, signin_dir, servers_dir)
    for user in LIVE_USERS:
        values["token_" + user.split("@")[0]] = issue_token(env, user)
    values["token_expired"] = issue_token(env, "oauth9@example.org", lifetime=0)
    values["token_tricky"] = issue_token(env, env["oauth_tricky_user"])
    for user in XOAUTH2_USERS:
        values["token_" + user.split("@")[0]] = issue_token(env, user)
    values["token_xoauth2_tricky"] = issue_token(env, XOAUTH2_TRICKY)
    path = os.path.join(root, "sasl.env")
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write("".join("%s=%s\n" % item for item in values.items()))
    os.replace(path + ".tmp", path)
    print("token login servers ready: " + path)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "start":
        try:
            start(*sys.argv[2:])
        except Exception:
            stop(os.path.abspath(sys.argv[2]))
            raise
    elif len(sys.argv) == 3 and sys.argv[1] == "stop":
        stop(os.path.abspath(sys.argv[2]))
    else:
        print(__doc__)
        sys.exit(2)


if __name__ == "__main__":
    main()
