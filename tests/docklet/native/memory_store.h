// A settings section in memory that remembers the order of its writes.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "password_codec.h"
#include "settings_store.h"

// Lets tests plant any key by hand through values and check the sequence of writes through
// writeOrder, which also records repeated writes.
class MemoryStore : public SettingsStore {
 public:
  std::map<std::string, std::string> values;
  std::vector<std::string> writeOrder;

  // outSize includes the terminator and must be at least 1. With a size of 4, "abcdef" is cut to
  // "abc" plus its terminator.
  void ReadText(const char* key, const char* fallback, char* out, std::size_t outSize) override {
    auto it = values.find(key);
    std::string text = it == values.end() ? fallback : it->second;
    text = text.substr(0, outSize - 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
  }
  bool ReadRaw(const char* key, char* out, std::size_t outSize) override {
    // A missing key leaves out untouched, while a key holding an empty text counts as present.
    if (!values.count(key)) return false;
    ReadText(key, "", out, outSize);
    return true;
  }
  void WriteText(const char* key, const char* value) override {
    values[key] = value;
    writeOrder.push_back(key);
  }
};

// Stands in for DPAPI: reversible, and never the clear text.
class ReversingProtector : public SecretProtector {
 public:
  bool fail = false;
  bool Protect(const std::string& clear, std::string& out) override {
    if (fail) return false;
    out = "P" + std::string(clear.rbegin(), clear.rend());
    return true;
  }
  bool Unprotect(const std::string& in, std::string& clear) override {
    if (fail || in.empty() || in[0] != 'P') return false;
    // Stopping one short of rend() drops the leading P: "Pcba" gives "abc".
    clear.assign(in.rbegin(), in.rend() - 1);
    return true;
  }
};
