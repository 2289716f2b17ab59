// What the check of a TLS server's certificate found.
#pragma once

namespace certificates {

enum class CertificateVerdict {
  kTrusted,    // a trusted chain, in its validity period, for the host name, not known to be revoked
  kUntrusted,  // no chain to a trusted root (or no certificate at all)
  kExpired,
  kWrongName,
  kRevoked,
  kTimedOut,  // the call's deadline passed while revocation servers were asked
};

}  // namespace certificates
