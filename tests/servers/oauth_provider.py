#!/usr/bin/env python3
"""A small OAuth 2.0 authorization server on loopback, for the sign-in tests (standard library only).

  oauth_provider.py serve DIR --cert CERT --key KEY [--revoked-cert CERT --revoked-key KEY]
                                                       runs until stopped; writes DIR/provider.json
                                                       ({"issuer", "https_port", "http_port",
                                                       "revoked_https_port", "introspection_user",
                                                       "introspection_secret", "pid"}) once every
                                                       listener is up; with --revoked-cert, one more
                                                       HTTPS listener serves the same with a
                                                       certificate its CA revoked
  oauth_provider.py configure DIR CLIENT_ID JSON       sets how the server treats one client
  oauth_provider.py log DIR [CLIENT_ID]                prints the request log (of one client)

Endpoints, on HTTPS (CERT, signed by the tests' CA) and on plain HTTP (for Dovecot's introspection):
  GET  /.well-known/openid-configuration   discovery (RFC 8414 / OpenID), issuer https://127.0.0.1:PORT
  GET  /authorize     shows nothing: redirects at once to redirect_uri with code, state and iss, for the
                      user the client's settings name (the browser of the tests just follows it)
  POST /token         authorization_code (PKCE S256 checked: a wrong or missing code_verifier is
                      invalid_grant) and refresh_token (rotated: a used refresh token is refused)
  POST /introspect    RFC 7662 behind HTTP Basic: {"active": true, "email": USER, "scope": "mail"} for a
                      live access token, 404 for an unknown one, {"active": false} for an expired one

Tests run in parallel against one server, so every behaviour is set per client id, in
DIR/clients/<client_id>.json (read at every request; write it whole, e.g. through a rename, after
deleting DIR/clients/<client_id>.log, as `configure` does, so that the client starts afresh). Keys,
all optional:
  user              the address signed in (default "oauth@example.org")
  authorize_error   redirect with ?error=THIS instead of a code
  wrong_state       true: the redirect carries a state other than the one asked with
  iss               "omit": no iss in the redirect; "wrong": another issuer's; default: this issuer
  token_failure     for every /token call: "invalid_grant", "server_error" (503), "drop" (close the
                    connection without an answer), "stall" (answer after 'stall_seconds')
  refresh_failure   the same, for the refresh_token grant only
  stall_seconds     how long "stall" waits (default 120)
  access_lifetime   seconds an access token lives (default 3600; 0: expired at once)
  rotate            false: a refresh keeps the refresh token (default true: a new one each time)
  client_secret     when set, /token requires it (client_secret_post or HTTP Basic)
  introspect_failure  "server_error": introspection of this client's tokens answers 503
  expire_before     a time (seconds since the epoch): access tokens issued before it introspect as
                    expired, whatever their lifetime said (a server that ends a session early)

Every request is logged to DIR/requests.log, one JSON object a line (time, method, path, client_id,
grant_type, the parameters received, and the outcome); each client's entries go to
DIR/clients/<client_id>.log as well. This test server logs token values; the product never does."""

import argparse
import base64
import hashlib
import http.server
import json
import os
import secrets
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

DEFAULT_USER = "oauth@example.org"
INTROSPECTION_USER = "dovecot"


class Provider:
    """The grants and tokens of one server process, shared by both listeners."""

    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.codes = {}  # code -> {client_id, redirect_uri, challenge, user, scope}
        self.refresh_tokens = {}  # token -> {client_id, user, scope}
        self.access_tokens = {}  # token -> {client_id, user, scope, expires}
        self.issuer = None
        self.introspection_secret = secrets.token_urlsafe(16)
        self.log_path = os.path.join(folder, "requests.log")

    def client(self, client_id):
        path = os.path.join(self.folder, "clients", "%s.json" % safe_name(client_id))
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def log(self, entry):
        entry["time"] = round(time.time(), 3)
        line = json.dumps(entry) + "\n"
        with self.lock:
            with open(self.log_path, "a", encoding="utf-8") as f:
                f.write(line)
            if entry.get("client_id"):
                # The client's own copy, which configuring the client empties: a test reads only what
                # its own run caused, whatever ran before it against this server.
                with open(client_log_path(self.folder, entry["client_id"]), "a", encoding="utf-8") as f:
                    f.write(line)

    def issue_tokens(self, client_id, user, scope, settings, with_refresh=True):
        access = "at-" + secrets.token_urlsafe(24)
        lifetime = int(settings.get("access_lifetime", 3600))
        with self.lock:
            self.access_tokens[access] = {"client_id": client_id, "user": user, "scope": scope,
                                          "issued": time.time(), "expires": time.time() + lifetime}
            answer = {"access_token": access, "token_type": "Bearer", "expires_in": lifetime, "scope": scope}
            if with_refresh:
                refresh = "rt-" + secrets.token_urlsafe(24)
                self.refresh_tokens[refresh] = {"client_id": client_id, "user": user, "scope": scope}
                answer["refresh_token"] = refresh
        return answer


def safe_name(client_id):
    return "".join(c if c.isalnum() or c in "-_." else "_" for c in client_id) or "_"


def client_log_path(folder, client_id):
    return os.path.join(folder, "clients", "%s.log" % safe_name(client_id))


def pkce_challenge(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    provider = None  # set per server class

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    # --- plumbing -------------------------------------------------------------------------------
    def send_json(self, status, body, headers=()):
        data = json.dumps(body).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def read_form(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length > 0 else ""
        return {k: v[0] for k, v in urllib.parse.parse_qs(body, keep_blank_values=True).items()}

    def basic_credentials(self):
        header = self.headers.get("Authorization", "")
        if not header.lower().startswith("basic "):
            return None
        try:
            user, _, password = base64.b64decode(header[6:].strip()).decode("utf-8").partition(":")
        except ValueError:
            return None
        return urllib.parse.unquote_plus(user), urllib.parse.unquote_plus(password)

    # --- dispatch -------------------------------------------------------------------------------
    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        if url.path == "/.well-known/openid-configuration":
            self.discovery()
        elif url.path == "/authorize":
            self.authorize(query)
        else:
            self.provider.log({"method": "GET", "path": url.path, "outcome": "not found"})
            self.send_json(404, {"error": "not_found"})

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        form = self.read_form()
        if url.path == "/token":
            self.token(form)
        elif url.path == "/introspect":
            self.introspect(form)
        else:
            self.provider.log({"method": "POST", "path": url.path, "outcome": "not found"})
            self.send_json(404, {"error": "not_found"})

    # --- endpoints ------------------------------------------------------------------------------
    def discovery(self):
        issuer = self.provider.issuer
        self.provider.log({"method": "GET", "path": "/.well-known/openid-configuration", "outcome": "ok"})
        self.send_json(200, {
            "issuer": issuer,
            "authorization_endpoint": issuer + "/authorize",
            "token_endpoint": issuer + "/token",
            "introspection_endpoint": issuer + "/introspect",
            "response_types_supported": ["code"],
            "grant_types_supported": ["authorization_code", "refresh_token"],
            "code_challenge_methods_supported": ["S256"],
            "scopes_supported": ["openid", "email", "offline_access", "mail"],
            "authorization_response_iss_parameter_supported": True,
            "token_endpoint_auth_methods_supported": ["none", "client_secret_post", "client_secret_basic"],
        })

    def authorize(self, query):
        client_id = query.get("client_id", "")
        settings = self.provider.client(client_id)
        redirect_uri = query.get("redirect_uri", "")
        entry = {"method": "GET", "path": "/authorize", "client_id": client_id, "params": query}
        target = urllib.parse.urlsplit(redirect_uri)
        # RFC 8252: a loopback redirect on any port; nothing else is accepted (and never redirected to).
        if target.scheme != "http" or target.hostname != "127.0.0.1" or not client_id:
            entry["outcome"] = "bad redirect_uri or client"
            self.provider.log(entry)
            self.send_json(400, {"error": "invalid_request"})
            return
        state = query.get("state", "")
        answer = {}
        if settings.get("authorize_error"):
            answer["error"] = settings["authorize_error"]
        elif query.get("response_type") != "code":
            answer["error"] = "unsupported_response_type"
        elif query.get("code_challenge_method") != "S256" or not query.get("code_challenge"):
            answer["error"] = "invalid_request"
        else:
            code = "code-" + secrets.token_urlsafe(18)
            with self.provider.lock:
                self.provider.codes[code] = {"client_id": client_id, "redirect_uri": redirect_uri,
                                             "challenge": query["code_challenge"],
                                             "user": settings.get("user", DEFAULT_USER),
                                             "scope": query.get("scope", "")}
            answer["code"] = code
        answer["state"] = ("x" + state) if settings.get("wrong_state") else state
        iss = settings.get("iss")
        if iss == "wrong":
            answer["iss"] = "https://127.0.0.1:1/someone-else"
        elif iss != "omit":
            answer["iss"] = self.provider.issuer
        separator = "&" if target.query else "?"
        entry["outcome"] = "redirect" if "code" in answer else "error " + answer.get("error", "")
        entry["redirect"] = answer
        self.provider.log(entry)
        self.redirect(redirect_uri + separator + urllib.parse.urlencode(answer))

    def token_failure(self, settings, grant_type):
        failure = settings.get("refresh_failure") if grant_type == "refresh_token" else None
        return failure or settings.get("token_failure")

    def token(self, form):
        grant_type = form.get("grant_type", "")
        credentials = self.basic_credentials()
        client_id = form.get("client_id") or (credentials[0] if credentials else "")
        settings = self.provider.client(client_id)
        entry = {"method": "POST", "path": "/token", "client_id": client_id, "grant_type": grant_type,
                 "params": form, "basic_auth": credentials is not None}

        def refuse(status, error):
            entry["outcome"] = error
            self.provider.log(entry)
            self.send_json(status, {"error": error})

        failure = self.token_failure(settings, grant_type)
        if failure == "drop":
            entry["outcome"] = "dropped"
            self.provider.log(entry)
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if failure == "stall":
            time.sleep(float(settings.get("stall_seconds", 120)))
        if failure == "server_error":
            return refuse(503, "temporarily_unavailable")
        if failure == "invalid_grant":
            return refuse(400, "invalid_grant")
        expected_secret = settings.get("client_secret")
        if expected_secret is not None:
            given = form.get("client_secret") or (credentials[1] if credentials else None)
            if given != expected_secret:
                return refuse(401, "invalid_client")
        if grant_type == "authorization_code":
            with self.provider.lock:
                grant = self.provider.codes.pop(form.get("code", ""), None)  # a code is used once
            verifier = form.get("code_verifier", "")
            if grant is None or grant["client_id"] != client_id:
                return refuse(400, "invalid_grant")
            if grant["redirect_uri"] != form.get("redirect_uri"):
                return refuse(400, "invalid_grant")
            if not verifier or pkce_challenge(verifier) != grant["challenge"]:
                entry["pkce"] = "missing" if not verifier else "mismatch"
                return refuse(400, "invalid_grant")
            answer = self.provider.issue_tokens(client_id, grant["user"], grant["scope"], settings)
        elif grant_type == "refresh_token":
            rotate = settings.get("rotate", True)
            with self.provider.lock:
                old = form.get("refresh_token", "")
                grant = self.provider.refresh_tokens.get(old)
                if grant is not None and rotate:
                    del self.provider.refresh_tokens[old]
            if grant is None or grant["client_id"] != client_id:
                return refuse(400, "invalid_grant")
            answer = self.provider.issue_tokens(client_id, grant["user"], grant["scope"], settings,
                                                with_refresh=rotate)
        else:
            return refuse(400, "unsupported_grant_type")
        entry["outcome"] = "issued"
        entry["issued"] = answer
        self.provider.log(entry)
        self.send_json(200, answer)

    def introspect(self, form):
        token = form.get("token", "")
        entry = {"method": "POST", "path": "/introspect", "token": token}
        if self.basic_credentials() != (INTROSPECTION_USER, self.provider.introspection_secret):
            entry["outcome"] = "unauthorized"
            self.provider.log(entry)
            self.send_json(401, {"error": "invalid_client"}, [("WWW-Authenticate", 'Basic realm="introspect"')])
            return
        with self.provider.lock:
            grant = self.provider.access_tokens.get(token)
        if grant is None:
            entry["outcome"] = "unknown"
            self.provider.log(entry)
            self.send_json(404, {"active": False})
            return
        entry["client_id"] = grant["client_id"]
        if self.provider.client(grant["client_id"]).get("introspect_failure") == "server_error":
            entry["outcome"] = "server_error"
            self.provider.log(entry)
            self.send_json(503, {"error": "temporarily_unavailable"})
            return
        expire_before = self.provider.client(grant["client_id"]).get("expire_before")
        if time.time() >= grant["expires"] or (expire_before is not None and grant["issued"] < expire_before):
            entry["outcome"] = "expired"
            self.provider.log(entry)
            self.send_json(200, {"active": False})
            return
        entry["outcome"] = "active"
        self.provider.log(entry)
        self.send_json(200, {"active": True, "email": grant["user"], "scope": "mail",
                             "client_id": grant["client_id"], "token_type": "Bearer",
                             "exp": int(grant["expires"])})


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    tls_context = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so a client that stalls in it holds
        # up nobody else.
        request.settimeout(30)
        if self.tls_context is not None:
            try:
                request = self.tls_context.wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError) as error:
                print("TLS handshake with %s failed: %r" % (client_address, error), file=sys.stderr, flush=True)
                return
        super().finish_request(request, client_address)


def serve(folder, cert, key, host="127.0.0.1", revoked=None):
    os.makedirs(os.path.join(folder, "clients"), exist_ok=True)
    provider = Provider(folder)
    handler = type("BoundHandler", (Handler,), {"provider": provider})
    https = Server((host, 0), handler)
    https.tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    https.tls_context.load_cert_chain(cert, key)
    plain = Server((host, 0), handler)
    servers = [https, plain]
    if revoked:
        revoked_https = Server((host, 0), handler)
        revoked_https.tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        revoked_https.tls_context.load_cert_chain(*revoked)
        servers.append(revoked_https)
    provider.issuer = "https://%s:%d" % (host, https.server_address[1])
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    info = {"issuer": provider.issuer, "https_port": https.server_address[1], "http_port": plain.server_address[1],
            "introspection_user": INTROSPECTION_USER, "introspection_secret": provider.introspection_secret,
            "pid": os.getpid()}
    if revoked:
        info["revoked_https_port"] = servers[2].server_address[1]
    path = os.path.join(folder, "provider.json")
    with open(path + ".tmp", "w") as f:
        json.dump(info, f)
    os.replace(path + ".tmp", path)
    threading.Event().wait()


def configure(folder, client_id, settings):
    clients = os.path.join(folder, "clients")
    os.makedirs(clients, exist_ok=True)
    path = os.path.join(clients, "%s.json" % safe_name(client_id))
    try:
        os.remove(client_log_path(folder, client_id))
    except FileNotFoundError:
        pass
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(settings, f)
    os.replace(path + ".tmp", path)


def read_log(folder, client_id=None):
    try:
        with open(os.path.join(folder, "requests.log"), encoding="utf-8") as f:
            entries = [json.loads(line) for line in f if line.strip()]
    except OSError:
        return []
    return [e for e in entries if client_id is None or e.get("client_id") == client_id]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("serve")
    p.add_argument("folder")
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--revoked-cert")
    p.add_argument("--revoked-key")
    p = sub.add_parser("configure")
    p.add_argument("folder")
    p.add_argument("client_id")
    p.add_argument("settings", help="JSON object")
    p = sub.add_parser("log")
    p.add_argument("folder")
    p.add_argument("client_id", nargs="?")
    args = parser.parse_args()
    if args.command == "serve":
        revoked = (args.revoked_cert, args.revoked_key) if args.revoked_cert else None
        serve(args.folder, args.cert, args.key, revoked=revoked)
    elif args.command == "configure":
        configure(args.folder, args.client_id, json.loads(args.settings))
    else:
        for entry in read_log(args.folder, args.client_id):
            print(json.dumps(entry))


if __name__ == "__main__":
    sys.exit(main())
