/*
 * Turns passwords into their stored text and back, telling the two stored forms apart by the
 * prefix alone.
 */
#include "password_codec.h"

#include "base64.h"

std::string ShiftPassword(const std::string& text, int amount) {
  std::string shifted = text;
  // The sum wraps within a byte: with amount -7, 'o' (111) becomes 'h' (104) and byte 3 becomes
  // 252.
  for (char& c : shifted) c = static_cast<char>(static_cast<unsigned char>(c) + amount);
  return shifted;
}

std::string EncodeStoredPassword(const std::string& password, SecretProtector& protector) {
  if (password.empty()) return {};
  std::string protectedBytes;
  if (!protector.Protect(password, protectedBytes)) return {};
  return kProtectedPrefix + base64::Encode(protectedBytes);
}

std::string KeptProtectedForm(const std::string& stored) {
  // sizeof counts the terminator, so 6 characters are compared; a shorter text just doesn't match.
  return stored.compare(0, sizeof kProtectedPrefix - 1, kProtectedPrefix) == 0 ? stored : std::string();
}

std::string DecodeStoredPassword(const std::string& stored, SecretProtector& protector) {
  const size_t prefixLength = sizeof kProtectedPrefix - 1;
  if (stored.compare(0, prefixLength, kProtectedPrefix) == 0) {
    std::string protectedBytes, clear;
    if (base64::Decode(std::string_view(stored).substr(prefixLength), protectedBytes) &&
        protector.Unprotect(protectedBytes, clear))
      return clear;
    // Falling through to the unshifting would return garbage as if it were the password.
    return {};
  }
  return ShiftPassword(stored, -static_cast<int>(kPasswordShift));
}
