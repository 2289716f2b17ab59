// Makes the Wine prefix of this build tree trust the test CA (and nothing else changes): adds it to
// the registry-backed "Root" store of the current user, which lives in the prefix. Run by ctest as the
// setup of the fixture test_ca_trusted, after the servers have made the CA.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_servers.h"

int main(int argc, char** argv) {
  test_servers::Servers servers = argc > 1 ? test_servers::Servers(argv[1]) : test_servers::Servers();
  std::string pem = test_servers::Servers::ReadFile(servers.Path("ca_cert"));
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr)) {
    std::fprintf(stderr, "cannot read the test CA %s\n", servers.Get("ca_cert").c_str());
    return 1;
  }
  std::vector<BYTE> der(size);
  CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                       nullptr, nullptr);
  PCCERT_CONTEXT ca = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
  if (!ca) {
    std::fprintf(stderr, "the test CA is not a certificate\n");
    return 1;
  }
  // CertOpenSystemStore("ROOT") accepts the certificate but does not keep it under Wine; the
  // registry provider does.
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "Root");
  bool added = root && CertAddCertificateContextToStore(root, ca, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  if (root) CertCloseStore(root, 0);
  CertFreeCertificateContext(ca);
  if (!added) {
    std::fprintf(stderr, "could not add the test CA to the prefix's Root store (error %lu)\n", GetLastError());
    return 1;
  }
  std::printf("test CA trusted in this Wine prefix\n");
  return 0;
}
