#!/usr/bin/env python3
"""Proves the sign-in test servers: the authorization server keeps to PKCE, rotation and its
per-client settings, and the Dovecot behind it lets a token in (IMAP and POP3, XOAUTH2 and
OAUTHBEARER, over TLS) only while the server says it is live.

  oauth_servers_check.py SIGNIN_ENV"""

import base64
import hashlib
import http.client
import imaplib
import json
import os
import poplib
import secrets
import ssl
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))

import oauth_provider  # noqa: E402

ENV = {}
REDIRECT = "http://127.0.0.1:9/"


def read_env(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


class Client:
    """What the docklet does, in a few lines: authorize, exchange the code, refresh."""

    def __init__(self, client_id, **settings):
        self.client_id = client_id
        oauth_provider.configure(ENV["provider_dir"], client_id, settings)
        self.context = ssl.create_default_context(cafile=ENV["ca_cert"])

    def connection(self):
        return http.client.HTTPSConnection(ENV["provider_host"], int(ENV["provider_https_port"]),
                                           context=self.context, timeout=10)

    def authorize(self, state="st-1", challenge=None):
        verifier = secrets.token_urlsafe(40)
        challenge = challenge or base64.urlsafe_b64encode(
            hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
        query = urllib.parse.urlencode({"response_type": "code", "client_id": self.client_id,
                                        "redirect_uri": REDIRECT, "scope": "mail offline_access",
                                        "state": state, "code_challenge": challenge,
                                        "code_challenge_method": "S256"})
        c = self.connection()
        c.request("GET", "/authorize?" + query)
        answer = c.getresponse()
        answer.read()
        location = answer.getheader("Location", "")
        c.close()
        redirect = {k: v[0] for k, v in urllib.parse.parse_qs(urllib.parse.urlsplit(location).query).items()}
        return answer.status, redirect, verifier

    def token(self, form):
        c = self.connection()
        form = dict(form, client_id=self.client_id)
        c.request("POST", "/token", urllib.parse.urlencode(form),
                  {"Content-Type": "application/x-www-form-urlencoded"})
        answer = c.getresponse()
        body = answer.read()
        c.close()
        return answer.status, json.loads(body or b"{}")

    def sign_in(self):
        status, redirect, verifier = self.authorize()
        assert status == 302 and "code" in redirect, redirect
        return self.token({"grant_type": "authorization_code", "code": redirect["code"],
                           "redirect_uri": REDIRECT, "code_verifier": verifier})

    def refresh(self, refresh_token):
        return self.token({"grant_type": "refresh_token", "refresh_token": refresh_token})


def xoauth2(user, token):
    return ("user=%s\x01auth=Bearer %s\x01\x01" % (user, token)).encode()


def oauthbearer(user, token):
    escaped = user.replace("=", "=3D").replace(",", "=2C")
    return ("n,a=%s,\x01auth=Bearer %s\x01\x01" % (escaped, token)).encode()


def imap_login(user, token, mechanism, implicit_tls=True):
    context = ssl.create_default_context(cafile=ENV["ca_cert"])
    if implicit_tls:
        imap = imaplib.IMAP4_SSL(ENV["oauth_host"], int(ENV["oauth_imaps_port"]), ssl_context=context, timeout=10)
    else:
        imap = imaplib.IMAP4(ENV["oauth_host"], int(ENV["oauth_imap_port"]), timeout=10)
        imap.starttls(context)
    build = xoauth2 if mechanism == "XOAUTH2" else oauthbearer
    # A failure challenge comes as a continuation; the answer to it (b"" here) is the dummy response.
    answers = iter([build(user, token)])
    try:
        imap.authenticate(mechanism, lambda challenge: next(answers, b""))
        return imap.select("INBOX", readonly=True)[0] == "OK"
    except imaplib.IMAP4.error:
        return False
    finally:
        try:
            imap.logout()
        except (imaplib.IMAP4.error, OSError):
            pass


def pop3_login(user, token, mechanism):
    context = ssl.create_default_context(cafile=ENV["ca_cert"])
    pop = poplib.POP3(ENV["oauth_host"], int(ENV["oauth_pop3_port"]), timeout=10)
    try:
        pop.stls(context)
        build = xoauth2 if mechanism == "XOAUTH2" else oauthbearer
        answer = pop._shortcmd("AUTH %s %s" % (mechanism, base64.b64encode(build(user, token)).decode()))
        return answer.startswith(b"+OK") and pop.stat()[0] == 3
    except poplib.error_proto:
        return False
    finally:
        try:
            pop.quit()
        except (poplib.error_proto, OSError):
            pass


class ProviderTest(unittest.TestCase):
    def test_discovery_names_its_endpoints(self):
        c = Client("check-discovery").connection()
        c.request("GET", "/.well-known/openid-configuration")
        document = json.loads(c.getresponse().read())
        c.close()
        self.assertEqual(document["issuer"], ENV["provider_issuer"])
        self.assertEqual(document["token_endpoint"], ENV["provider_issuer"] + "/token")
        self.assertIn("S256", document["code_challenge_methods_supported"])

    def test_redirect_carries_state_and_issuer(self):
        status, redirect, _ = Client("check-redirect").authorize(state="abc")
        self.assertEqual((status, redirect["state"], redirect["iss"]), (302, "abc", ENV["provider_issuer"]))
        _, redirect, _ = Client("check-redirect-faults", wrong_state=True, iss="wrong").authorize(state="abc")
        self.assertNotEqual(redirect["state"], "abc")
        self.assertNotEqual(redirect["iss"], ENV["provider_issuer"])
        _, redirect, _ = Client("check-redirect-error", authorize_error="access_denied").authorize()
        self.assertEqual(redirect["error"], "access_denied")
        self.assertNotIn("code", redirect)

    def test_wrong_or_missing_verifier_is_invalid_grant(self):
        client = Client("check-pkce")
        for verifier in ("x" * 43, None):
            _, redirect, _ = client.authorize()
            form = {"grant_type": "authorization_code", "code": redirect["code"], "redirect_uri": REDIRECT}
            if verifier:
                form["code_verifier"] = verifier
            self.assertEqual(client.token(form), (400, {"error": "invalid_grant"}))

    def test_refresh_token_rotates(self):
        client = Client("check-rotation")
        status, first = client.sign_in()
        self.assertEqual(status, 200)
        status, second = client.refresh(first["refresh_token"])
        self.assertEqual(status, 200)
        self.assertNotEqual(second["refresh_token"], first["refresh_token"])
        self.assertEqual(client.refresh(first["refresh_token"])[0], 400)
        self.assertEqual(client.refresh(second["refresh_token"])[0], 200)

    def test_told_failures(self):
        for failure, status in (("server_error", 503), ("invalid_grant", 400)):
            client = Client("check-failure-" + failure)
            _, tokens = client.sign_in()
            oauth_provider.configure(ENV["provider_dir"], client.client_id, {"refresh_failure": failure})
            self.assertEqual(client.refresh(tokens["refresh_token"])[0], status)

    def test_client_secret_required_where_set(self):
        client = Client("check-secret", client_secret="s3cret")
        _, redirect, verifier = client.authorize()
        form = {"grant_type": "authorization_code", "code": redirect["code"], "redirect_uri": REDIRECT,
                "code_verifier": verifier}
        self.assertEqual(client.token(form)[0], 401)
        _, redirect, verifier = client.authorize()
        form.update(code=redirect["code"], code_verifier=verifier, client_secret="s3cret")
        self.assertEqual(client.token(form)[0], 200)


class DovecotTest(unittest.TestCase):
    def test_token_logs_in_over_imap_and_pop3_with_each_mechanism(self):
        user = "oauth16@example.org"
        _, tokens = Client("check-dovecot", user=user).sign_in()
        for mechanism in ("XOAUTH2", "OAUTHBEARER"):
            self.assertTrue(imap_login(user, tokens["access_token"], mechanism), mechanism)
            self.assertTrue(imap_login(user, tokens["access_token"], mechanism, implicit_tls=False), mechanism)
            self.assertTrue(pop3_login(user, tokens["access_token"], mechanism), mechanism)
        with open(ENV["oauth_log"]) as f:
            log = f.read()
        self.assertIn("Login: user=<%s>, method=OAUTHBEARER" % user, log)
        self.assertIn("Login: user=<%s>, method=XOAUTH2" % user, log)

    def test_tricky_user_name(self):
        user = ENV["oauth_tricky_user"]
        _, tokens = Client("check-tricky", user=user).sign_in()
        self.assertTrue(imap_login(user, tokens["access_token"], "OAUTHBEARER"))
        self.assertTrue(pop3_login(user, tokens["access_token"], "XOAUTH2"))

    def test_refused_tokens(self):
        user = "oauth15@example.org"
        _, expired = Client("check-expired", user=user, access_lifetime=0).sign_in()
        _, other = Client("check-other-user", user="oauth14@example.org").sign_in()
        for token, login in ((expired["access_token"], user), ("at-unknown", user),
                             (other["access_token"], user)):
            self.assertFalse(imap_login(login, token, "XOAUTH2"))
            self.assertFalse(pop3_login(login, token, "OAUTHBEARER"))

    def test_password_user_still_logs_in(self):
        context = ssl.create_default_context(cafile=ENV["ca_cert"])
        imap = imaplib.IMAP4_SSL(ENV["oauth_host"], int(ENV["oauth_imaps_port"]), ssl_context=context, timeout=10)
        self.assertEqual(imap.login(ENV["password_user"], ENV["password_user_password"])[0], "OK")
        imap.logout()


if __name__ == "__main__":
    ENV.update(read_env(sys.argv.pop(1)))
    unittest.main(verbosity=2)
