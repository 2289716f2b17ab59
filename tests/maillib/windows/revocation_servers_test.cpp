// Revocation servers are told apart by scheme, host and port: one lookup thread runs per server.
#include <gtest/gtest.h>

#include "revocation_servers.h"

namespace {

TEST(RevocationServers, AServerIsTheUrlsSchemeHostAndPortInLowerCase) {
  struct Case {
    const char* url;
    const char* server;
  };
  const Case cases[] = {
      {"http://crl.example.org/ca.crl", "http://crl.example.org"},
      {"HTTP://CRL.Example.ORG:8080/CA.crl", "http://crl.example.org:8080"},
      {"http://ocsp.example.org", "http://ocsp.example.org"},
      {"http://ocsp.example.org?request", "http://ocsp.example.org"},
      {"http://user:secret@crl.example.org/ca.crl", "http://crl.example.org"},
      {"http://[::1]:81/ca.crl", "http://[::1]:81"},
      {"ldap:///CN=Example%20CA?certificateRevocationList", ""},
      {"crl.example.org/ca.crl", ""},
      {"://crl.example.org", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(certificates::UrlAuthority(c.url), c.server) << c.url;
}

}  // namespace
