// Protects passwords for the current Windows user with DPAPI.
#pragma once
#include "password_codec.h"

class DpapiProtector : public SecretProtector {
 public:
  bool Protect(const std::string& clear, std::string& protectedBytes) override;
  bool Unprotect(const std::string& protectedBytes, std::string& clear) override;
};
