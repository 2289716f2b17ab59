// How account passwords are stored in the settings file.
//
// Written form: "dpapi:" followed by base64 of the password protected for the current Windows user
// (DPAPI), so the file never holds it in clear. Read form: that, or the older shifted form (every byte
// shifted up by kPasswordShift), which settings files from earlier versions hold.
#pragma once
#include <string>

// Protects and unprotects bytes for the current user; the docklet uses DPAPI (dpapi_protector.h).
class SecretProtector {
 public:
  virtual ~SecretProtector() = default;
  virtual bool Protect(const std::string& clear, std::string& protectedBytes) = 0;
  virtual bool Unprotect(const std::string& protectedBytes, std::string& clear) = 0;
};

constexpr unsigned char kPasswordShift = 7;
constexpr char kProtectedPrefix[] = "dpapi:";

// The stored text for a password; empty for an empty password, and empty when protection fails
// (a password is never written in a readable form; the settings file then keeps what it held).
std::string EncodeStoredPassword(const std::string& password, SecretProtector& protector);
// The password a stored text holds; empty when a protected value can't be unprotected (for example a
// settings file carried over from another Windows user).
std::string DecodeStoredPassword(const std::string& stored, SecretProtector& protector);
// The stored text when it is a protected form, to keep; empty for any other (the older shifted form
// is as good as readable and is never written again).
std::string KeptProtectedForm(const std::string& stored);

std::string ShiftPassword(const std::string& text, int amount);
