"""SASL with bearer tokens as the fault server's POP3 and IMAP token scenarios speak it: the client's
OAUTHBEARER (RFC 7628) and XOAUTH2 responses read strictly, the failure challenges real servers send,
and the dummy response a client must answer them with."""

import base64
import binascii
import json
import re

# The tokens the token scenarios let in for the fault user; any other gets a failure challenge. The
# long one does not fit a POP3 AUTH command line with its initial response.
FAULT_TOKEN = "fault-token-4f1c9"
LONG_FAULT_TOKEN = "fault-long-" + "x" * 400
FAULT_TOKENS = (FAULT_TOKEN, LONG_FAULT_TOKEN)

MECHANISMS = ("OAUTHBEARER", "XOAUTH2")

_XOAUTH2 = re.compile(r"user=([^\x01]*)\x01auth=Bearer ([\x21-\x7e]+)\x01\x01")
# gs2 header (no channel binding, an authorization identity), then key/value pairs, auth among them.
_OAUTHBEARER = re.compile(r"n,a=((?:[^,=]|=2C|=3D)*),\x01((?:[a-zA-Z]+=[^\x01]*\x01)*)\x01")


def read_response(mechanism, text):
    """(user, token) of a client's base64 response, or None when it is not well formed."""
    try:
        raw = base64.b64decode(text, validate=True).decode("utf-8")
    except (binascii.Error, ValueError):
        return None
    if mechanism == "XOAUTH2":
        match = _XOAUTH2.fullmatch(raw)
        return match.groups() if match else None
    match = _OAUTHBEARER.fullmatch(raw)
    if not match:
        return None
    user = match.group(1).replace("=2C", ",").replace("=3D", "=")
    fields = dict(pair.split("=", 1) for pair in match.group(2).split("\x01") if pair)
    auth = fields.get("auth", "")
    if not auth.startswith("Bearer ") or not re.fullmatch(r"[\x21-\x7e]+", auth[7:]):
        return None
    return user, auth[7:]


def failure_challenge(mechanism):
    """The base64 JSON a server sends when it refuses a token, as Dovecot words it."""
    if mechanism == "XOAUTH2":
        status = {"status": "401", "schemes": "bearer", "scope": "mail"}
    else:
        status = {"status": "invalid_token", "scope": "mail"}
    return base64.b64encode(json.dumps(status).encode()).decode()


def dummy_response(mechanism):
    return "" if mechanism == "XOAUTH2" else "AQ=="
