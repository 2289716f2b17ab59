"""Test certificates made with the openssl command: a test CA (kept per build tree, so the Wine
prefix that trusts it keeps trusting it), a server certificate it signs for the loopback names, and
the faulty ones: expired, issued for another name, signed by a CA nobody trusts; and, for revocation,
certificates whose CRL distribution point is the fault server's CRL (one of them revoked there), a
request it never answers, or an address where nothing answers; and two whose revocation server is the
test's own (it serves their CRL, or takes requests and never answers, and stops when it likes).
Serials are random: Wine caches revocation answers by serial alone."""

import os
import subprocess
import tempfile

_CA_CONFIG = """
[ca]
default_ca = test_ca
[test_ca]
database = {db}
new_certs_dir = {newcerts}
serial = {serial}
default_md = sha256
policy = anything
copy_extensions = copy
unique_subject = no
[anything]
commonName = supplied
[req]
distinguished_name = dn
prompt = no
[dn]
CN = unused
[server_ext]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = {san}
{crl_line}
[ca_ext]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
"""


def _run(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _make_ca(folder, name, common_name):
    key = os.path.join(folder, name + ".key")
    cert = os.path.join(folder, name + ".crt")
    if not (os.path.exists(key) and os.path.exists(cert)):
        config = os.path.join(folder, name + "-req.cnf")
        with open(config, "w") as f:
            f.write("[req]\ndistinguished_name=dn\nprompt=no\n[dn]\nCN=%s\n"
                    "[ca_ext]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                    "subjectKeyIdentifier=hash\n" % common_name)
        _run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "3650",
             "-sha256", "-config", config, "-extensions", "ca_ext")
    return key, cert


def _sign(folder, ca_key, ca_cert, name, common_name, san, start=None, end=None, crl_url=None):
    """A server certificate NAME.crt/NAME.key signed by the CA; start/end as YYYYMMDDHHMMSSZ; crl_url
    names its CRL distribution point."""
    key = os.path.join(folder, name + ".key")
    cert = os.path.join(folder, name + ".crt")
    csr = os.path.join(folder, name + ".csr")
    with tempfile.TemporaryDirectory(dir=folder) as work:
        db = os.path.join(work, "index.txt")
        open(db, "w").close()
        serial = os.path.join(work, "serial")
        with open(serial, "w") as f:
            f.write(os.urandom(8).hex() + "\n")
        config = os.path.join(work, "ca.cnf")
        with open(config, "w") as f:
            f.write(_CA_CONFIG.format(db=db, newcerts=work, serial=serial, san=san,
                                      crl_line="crlDistributionPoints = URI:" + crl_url if crl_url else ""))
        _run("req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj",
             "/CN=" + common_name, "-config", config)
        dates = ["-startdate", start, "-enddate", end] if start else ["-days", "825"]
        _run("ca", "-batch", "-config", config, "-cert", ca_cert, "-keyfile", ca_key, "-in", csr, "-out", cert,
             "-extensions", "server_ext", "-notext", *dates)
    os.remove(csr)
    return cert, key


def _make_crl(folder, ca_key, ca_cert, revoked_cert, name="test-ca.crl"):
    """The CA's CRL (DER) listing REVOKED_CERT, valid for a week, as FOLDER/NAME."""
    with tempfile.TemporaryDirectory(dir=folder) as work:
        db = os.path.join(work, "index.txt")
        open(db, "w").close()
        crl_number = os.path.join(work, "crlnumber")
        with open(crl_number, "w") as f:
            f.write("01\n")
        config = os.path.join(work, "ca.cnf")
        text = _CA_CONFIG.format(db=db, newcerts=work, serial=os.path.join(work, "serial"), san="DNS:x", crl_line="")
        # The CRL settings belong to the CA's own section.
        text = text.replace("unique_subject = no",
                            "unique_subject = no\ncrlnumber = %s\ndefault_crl_days = 7" % crl_number)
        with open(config, "w") as f:
            f.write(text)
        _run("ca", "-batch", "-config", config, "-cert", ca_cert, "-keyfile", ca_key, "-revoke", revoked_cert)
        pem = os.path.join(work, "crl.pem")
        _run("ca", "-batch", "-config", config, "-cert", ca_cert, "-keyfile", ca_key, "-gencrl", "-out", pem)
        der = os.path.join(folder, name)
        _run("crl", "-in", pem, "-outform", "DER", "-out", der)
    return der


def make_certificates(folder, addresses, crl_port, offline_port, own_crl_port=None, silent_crl_port=None):
    """Creates the certificates under FOLDER and returns their paths by role. ADDRESSES are the
    loopback addresses the TLS servers listen on; the good certificates name all of them. The CRL
    ("crl" in the result) is to be served at http://127.0.0.1:CRL_PORT/test-ca.crl; nothing may
    listen on OFFLINE_PORT. With OWN_CRL_PORT and SILENT_CRL_PORT, also the certificates whose
    revocation server a test runs itself: "revoked-alone", listed in "own-crl" (to be served at
    http://127.0.0.1:OWN_CRL_PORT/own.crl), and "crl-silent" (its CRL asked for on SILENT_CRL_PORT)."""
    os.makedirs(folder, exist_ok=True)
    ca_key, ca_cert = _make_ca(folder, "test-ca", "Mail Test CA")
    stranger_key, stranger_cert = _make_ca(folder, "stranger-ca", "Untrusted Test CA")
    san = ",".join(["DNS:localhost"] + ["IP:" + a for a in addresses] + ["DNS:" + a for a in addresses])
    paths = {"ca": ca_cert}
    paths["good"] = _sign(folder, ca_key, ca_cert, "server", "localhost", san)
    paths["expired"] = _sign(folder, ca_key, ca_cert, "expired", "localhost", san, "20200101000000Z",
                             "20210101000000Z")
    paths["wrongname"] = _sign(folder, ca_key, ca_cert, "wrongname", "wrong.example", "DNS:wrong.example")
    paths["untrusted"] = _sign(folder, stranger_key, stranger_cert, "untrusted", "localhost", san)
    crl_url = "http://127.0.0.1:%d/test-ca.crl" % crl_port
    paths["crl-good"] = _sign(folder, ca_key, ca_cert, "crl-good", "localhost", san, crl_url=crl_url)
    paths["revoked"] = _sign(folder, ca_key, ca_cert, "revoked", "localhost", san, crl_url=crl_url)
    paths["crl-offline"] = _sign(folder, ca_key, ca_cert, "crl-offline", "localhost", san,
                                 crl_url="http://127.0.0.1:%d/test-ca.crl" % offline_port)
    # The fault server takes this request and never answers it.
    paths["crl-stall"] = _sign(folder, ca_key, ca_cert, "crl-stall", "localhost", san,
                               crl_url="http://127.0.0.1:%d/stall.crl" % crl_port)
    paths["crl"] = _make_crl(folder, ca_key, ca_cert, paths["revoked"][0])
    if own_crl_port:
        paths["revoked-alone"] = _sign(folder, ca_key, ca_cert, "revoked-alone", "localhost", san,
                                       crl_url="http://127.0.0.1:%d/own.crl" % own_crl_port)
        paths["own-crl"] = _make_crl(folder, ca_key, ca_cert, paths["revoked-alone"][0], "own.crl")
    if silent_crl_port:
        paths["crl-silent"] = _sign(folder, ca_key, ca_cert, "crl-silent", "localhost", san,
                                    crl_url="http://127.0.0.1:%d/silent.crl" % silent_crl_port)
    return paths
