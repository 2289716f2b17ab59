#!/usr/bin/env python3
"""The browser of the sign-in tests: Wine's winebrowser runs it (HKCU\\Software\\Wine\\WineBrowser,
value Browsers) with the URL ShellExecuteW was given, and it plays the user as INSTRUCTIONS (a JSON
file, rewritten by the test before each sign-in) say:

  {"mode": "follow" | "record" | "swap_code", "strays": bool, "idle_connection": bool, "log": PATH}

  follow      GET the authorization URL (the test authorization server redirects at once), then GET
              the redirect on the docklet's loopback listener, as a browser would
  record      only note the URL (the test then cancels, or lets the sign-in time out)
  swap_code   as follow, but deliver a code of another authorization (another PKCE challenge) with
              the sign-in's own state: a code injection, which the verifier must defeat
  strays      before the redirect, send the listener requests that are not it (404 and 400 expected)
  idle_connection  open a connection to the listener that never says anything, first

Each run appends one JSON line to LOG: the URL, what each request answered. Standard output and error
are let go at once: Wine hands the browser its own, and a test waiting for them would wait for this."""

import base64
import hashlib
import http.client
import json
import os
import socket
import ssl
import sys
import urllib.parse


def release_standard_streams():
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)


def get(url, context, timeout=15):
    """One GET without following redirects: (status, Location, body)."""
    parts = urllib.parse.urlsplit(url)
    target = parts.path or "/"
    if parts.query:
        target += "?" + parts.query
    if parts.scheme == "https":
        connection = http.client.HTTPSConnection(parts.hostname, parts.port or 443, context=context, timeout=timeout)
    else:
        connection = http.client.HTTPConnection(parts.hostname, parts.port or 80, timeout=timeout)
    try:
        connection.request("GET", target)
        answer = connection.getresponse()
        body = answer.read().decode("utf-8", "replace")
        return answer.status, answer.getheader("Location", ""), body
    finally:
        connection.close()


def other_code(url, context):
    """A code the server issues for the same client and redirect, bound to another verifier."""
    parts = urllib.parse.urlsplit(url)
    query = dict(urllib.parse.parse_qsl(parts.query))
    verifier = base64.urlsafe_b64encode(os.urandom(32)).rstrip(b"=").decode()
    query["code_challenge"] = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
    query["state"] = "attacker"
    _, location, _ = get(urllib.parse.urlunsplit(parts._replace(query=urllib.parse.urlencode(query))), context)
    return dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(location).query)).get("code", "")


def main():
    instructions_path, url = sys.argv[1], sys.argv[2]
    release_standard_streams()
    with open(instructions_path) as f:
        instructions = json.load(f)
    entry = {"url": url}
    context = ssl.create_default_context(cafile=instructions["ca_cert"])
    try:
        if instructions.get("mode") != "record":
            status, location, _ = get(url, context)
            entry["authorize_status"] = status
            entry["redirect"] = location
            redirect = urllib.parse.urlsplit(location)
            listener = (redirect.hostname, redirect.port)
            if instructions.get("idle_connection"):
                idle = socket.create_connection(listener, timeout=5)  # kept open, silent, until we end
                entry["idle_connection"] = True
            if instructions.get("strays"):
                base = "http://%s:%d" % listener
                entry["strays"] = [get(base + path, context)[0]
                                   for path in ("/favicon.ico", "/?state=not-this-one&code=x", "/?code=x")]
            if instructions.get("mode") == "swap_code":
                query = dict(urllib.parse.parse_qsl(redirect.query))
                query["code"] = other_code(url, context)
                location = urllib.parse.urlunsplit(redirect._replace(query=urllib.parse.urlencode(query)))
            status, _, body = get(location, context)
            entry["listener_status"] = status
            entry["listener_page"] = body
            if instructions.get("idle_connection"):
                idle.close()
    except Exception as error:  # noqa: BLE001 - the test reads what went wrong from the log
        entry["error"] = repr(error)
    with open(instructions["log"], "a") as f:
        f.write(json.dumps(entry) + "\n")


if __name__ == "__main__":
    main()
