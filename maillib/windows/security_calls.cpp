/*
 * Forwards the SecurityCalls interface to the Windows security functions and obtains outbound TLS
 * credentials. AcquireTlsCredentials makes up to two attempts through the `calls` it is given, the
 * newer credential structure first and the older one second. The forwarding class has no state of
 * its own, so one shared instance is enough; handles and contexts stay with the caller, who
 * releases them through the same interface.
 */
#include "security_calls.h"

#include <subauth.h>  // UNICODE_STRING, for the TLS parameters
#define SCHANNEL_USE_BLACKLISTS
#include <schannel.h>

namespace maillib {
namespace {

class Schannel : public SecurityCalls {
 public:
  SECURITY_STATUS AcquireCredentials(void* authData, CredHandle& credentials) override {
    TimeStamp expiry;
    return AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                     authData, nullptr, nullptr, &credentials, &expiry);
  }
  void FreeCredentials(CredHandle& credentials) override { FreeCredentialsHandle(&credentials); }
  SECURITY_STATUS InitializeContext(CredHandle& credentials, CtxtHandle* context, wchar_t* target, ULONG flags,
                                    SecBufferDesc* input, CtxtHandle* newContext, SecBufferDesc* output,
                                    ULONG& attributes) override {
    TimeStamp expiry;
    return InitializeSecurityContextW(&credentials, context, target, flags, 0, 0, input, 0, newContext, output,
                                      &attributes, &expiry);
  }
  SECURITY_STATUS Decrypt(CtxtHandle& context, SecBufferDesc& message) override {
    // Decrypts in place and rewrites the buffer types in `message`: the caller finds the plaintext
    // there, and any bytes left over from a following record.
    return DecryptMessage(&context, &message, 0, nullptr);
  }
  SECURITY_STATUS Encrypt(CtxtHandle& context, SecBufferDesc& message) override {
    return EncryptMessage(&context, 0, &message, 0);
  }
  SECURITY_STATUS QueryStreamSizes(CtxtHandle& context, SecPkgContext_StreamSizes& sizes) override {
    return QueryContextAttributesW(&context, SECPKG_ATTR_STREAM_SIZES, &sizes);
  }
  void DeleteContext(CtxtHandle& context) override { DeleteSecurityContext(&context); }
  void FreeBuffer(void* buffer) override { FreeContextBuffer(buffer); }
};

// With manual validation the handshake completes without a verdict on the certificate, so the user
// of these credentials must check it before trusting the peer. SCH_CRED_NO_DEFAULT_CREDS keeps
// Schannel from picking a client certificate by itself.
constexpr DWORD kCredentialFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;

}  // namespace

SecurityCalls& SystemSecurityCalls() {
  static Schannel schannel;
  return schannel;
}

SECURITY_STATUS AcquireTlsCredentials(SecurityCalls& calls, CredHandle& credentials, bool& modern) {
  // Nothing older than TLS 1.2; the system picks 1.2 or 1.3.
  TLS_PARAMETERS parameters{};
  // This field names what is switched off, so protocols not listed stay the system's choice; the
  // older structure below names what is switched on.
  parameters.grbitDisabledProtocols =
      SP_PROT_SSL2_CLIENT | SP_PROT_SSL3_CLIENT | SP_PROT_TLS1_0_CLIENT | SP_PROT_TLS1_1_CLIENT;
  SCH_CREDENTIALS current{};
  current.dwVersion = SCH_CREDENTIALS_VERSION;
  current.dwFlags = kCredentialFlags;
  current.cTlsParameters = 1;
  current.pTlsParameters = &parameters;
  modern = true;
  SECURITY_STATUS status = calls.AcquireCredentials(&current, credentials);
  // Any failure leads to the second attempt, not just an unknown structure, and the caller then
  // sees only the second status.
  if (status == SEC_E_OK) return status;
  // Systems before Windows 10 1809 (and Wine) may not know SCH_CREDENTIALS.
  SCHANNEL_CRED older{};
  older.dwVersion = SCHANNEL_CRED_VERSION;
  older.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
  older.dwFlags = kCredentialFlags;
  modern = false;
  return calls.AcquireCredentials(&older, credentials);
}

}  // namespace maillib
