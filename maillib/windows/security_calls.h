// The security-support calls the TLS channel makes, behind an interface: Schannel in the library, a
// script in the tests of the channel's state machine (renegotiation, TLS 1.3 post-handshake messages,
// credentials a system does not take), which no test server here can drive.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <security.h>

namespace maillib {

class SecurityCalls {
 public:
  virtual ~SecurityCalls() = default;
  // AcquireCredentialsHandleW for outbound Schannel credentials; `authData` is an SCH_CREDENTIALS or
  // an SCHANNEL_CRED (told apart by its dwVersion).
  virtual SECURITY_STATUS AcquireCredentials(void* authData, CredHandle& credentials) = 0;
  virtual void FreeCredentials(CredHandle& credentials) = 0;
  // InitializeSecurityContextW; `context` is null for the first call, which fills `newContext`.
  virtual SECURITY_STATUS InitializeContext(CredHandle& credentials, CtxtHandle* context, wchar_t* target, ULONG flags,
                                            SecBufferDesc* input, CtxtHandle* newContext, SecBufferDesc* output,
                                            ULONG& attributes) = 0;
  virtual SECURITY_STATUS Decrypt(CtxtHandle& context, SecBufferDesc& message) = 0;
  virtual SECURITY_STATUS Encrypt(CtxtHandle& context, SecBufferDesc& message) = 0;
  virtual SECURITY_STATUS QueryStreamSizes(CtxtHandle& context, SecPkgContext_StreamSizes& sizes) = 0;
  virtual void DeleteContext(CtxtHandle& context) = 0;
  // FreeContextBuffer, for what the calls allocated (ISC_REQ_ALLOCATE_MEMORY).
  virtual void FreeBuffer(void* buffer) = 0;
};

// The system's Schannel.
SecurityCalls& SystemSecurityCalls();

// Outbound TLS credentials that validate no certificate themselves (the library does): SCH_CREDENTIALS
// where the system takes it (the system then chooses TLS 1.2 or 1.3), else the older SCHANNEL_CRED
// with TLS 1.2. `modern` says which one was taken.
SECURITY_STATUS AcquireTlsCredentials(SecurityCalls& calls, CredHandle& credentials, bool& modern);

}  // namespace maillib
