// postwren.func loaded as the docklet loads it (LoadLibrary + GetProcAddress), its six exports
// called with the buffer sizes the docklet uses, and what came back in the buffers (guarded, so that
// a write past one shows; the login exports' tests use the same guards).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mail_library_api.h"
#include "win_resources.h"

namespace maillib_test {

// A buffer of `size` bytes handed to an export, followed by guard bytes the export must leave as
// they are; the unwritten part of the buffer holds the guard byte too, so a missing NUL shows.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(int size) : size_(static_cast<std::size_t>(size)), bytes_(size_ + kGuardSize, kGuard) {}
  char* Data() { return bytes_.data(); }
  // Records a failure when the export wrote past the buffer (`what` names the buffer).
  void ExpectGuardIntact(const char* what) const {
    EXPECT_EQ(std::string(bytes_.data() + size_, kGuardSize), std::string(kGuardSize, kGuard))
        << "wrote past the " << what;
  }
  // The buffer's text up to its first NUL (all of it when there is none).
  std::string Text() const { return std::string(bytes_.data(), strnlen(bytes_.data(), size_)); }

 private:
  static constexpr std::size_t kGuardSize = 16;
  static constexpr char kGuard = '\x7f';
  std::size_t size_;
  std::vector<char> bytes_;
};

// The first `count` NUL-terminated strings of a buffer, empty ones included (the later ones when
// the buffer ends first).
inline std::vector<std::string> NulTerminatedStrings(const char* buffer, int size, int count) {
  std::vector<std::string> strings;
  const char* end = buffer + size;
  for (const char* at = buffer; at < end && static_cast<int>(strings.size()) < count;) {
    std::size_t length = strnlen(at, static_cast<std::size_t>(end - at));
    strings.emplace_back(at, length);
    at += length + 1;
  }
  return strings;
}

struct Account {
  std::string host;
  std::string user;
  std::string password;
  int port;
};

class MailLibrary {
 public:
  MailLibrary() : module_(LoadLibraryA(MAIL_LIBRARY_PATH)) {
    if (!module_) return;
    check_ = reinterpret_cast<mail_library_api::CheckMailFn>(GetProcAddress(module_.get(), "CheckMail"));
    get_ = reinterpret_cast<mail_library_api::GetMailFn>(GetProcAddress(module_.get(), "GetMail"));
    delete_ = reinterpret_cast<mail_library_api::DeleteMailFn>(GetProcAddress(module_.get(), "DeleteMail"));
    checkIds_ = reinterpret_cast<mail_library_api::CheckMailIdsFn>(GetProcAddress(module_.get(), "CheckMailIds"));
    getById_ = reinterpret_cast<mail_library_api::GetMailByIdFn>(GetProcAddress(module_.get(), "GetMailById"));
    deleteById_ = reinterpret_cast<mail_library_api::DeleteMailByIdFn>(GetProcAddress(module_.get(), "DeleteMailById"));
  }
  bool Loaded() const { return check_ && get_ && delete_ && checkIds_ && getById_ && deleteById_; }

  struct Check {
    int count = 0;
    std::vector<std::string> lines;
  };
  Check CheckMail(const Account& a, int size = mail_library_api::kListBufferSize) const {
    Check result;
    GuardedBuffer buffer(size);
    result.count = check_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, buffer.Data(), size);
    buffer.ExpectGuardIntact("buffer");
    std::size_t start = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(size); ++i) {
      if (buffer.Data()[i] != '\0') continue;
      if (i > start) result.lines.emplace_back(buffer.Data() + start, i - start);
      start = i + 1;
    }
    return result;
  }
  // The reason line of a failed check ("" when it did not fail).
  std::string Failure(const Account& a) const {
    Check result = CheckMail(a);
    if (result.count != -1) return "count " + std::to_string(result.count);
    return result.lines.empty() ? "(no reason given)" : result.lines[0];
  }
  int GetMail(const Account& a, int number, std::string& text, int size = mail_library_api::kTextBufferSize) const {
    GuardedBuffer buffer(size);
    buffer.Data()[0] = '\0';
    int result = get_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, number, buffer.Data(), size);
    buffer.ExpectGuardIntact("buffer");
    text = buffer.Text();
    return result;
  }
  int DeleteMail(const Account& a, int number) const {
    return delete_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, number);
  }

  struct CheckIds {
    int count = 0;
    std::vector<std::string> lines;
    std::vector<std::string> ids;  // one per line, "" for a line without identity
  };
  CheckIds CheckMailIds(const Account& a, int idsSize = mail_library_api::kIdBufferSize) const {
    const int size = mail_library_api::kListBufferSize;
    GuardedBuffer lines(size);
    GuardedBuffer ids(idsSize);
    CheckIds result;
    result.count =
        checkIds_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, lines.Data(), size, ids.Data(), idsSize);
    lines.ExpectGuardIntact("lines");
    ids.ExpectGuardIntact("ids");
    result.lines = NulTerminatedStrings(lines.Data(), size, result.count < 0 ? 1 : result.count);
    result.ids = NulTerminatedStrings(ids.Data(), idsSize, static_cast<int>(result.lines.size()));
    return result;
  }
  int GetMailById(const Account& a, const std::string& id, std::string& text) const {
    const int size = mail_library_api::kTextBufferSize;
    GuardedBuffer buffer(size);
    buffer.Data()[0] = '\0';
    int result = getById_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, id.c_str(), buffer.Data(), size);
    buffer.ExpectGuardIntact("buffer");
    text = buffer.Text();
    return result;
  }
  int DeleteMailById(const Account& a, const std::string& id, std::string& reason) const {
    const int size = mail_library_api::kReasonBufferSize;
    GuardedBuffer buffer(size);
    int result =
        deleteById_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, id.c_str(), buffer.Data(), size);
    buffer.ExpectGuardIntact("reason");
    reason = buffer.Text();
    return result;
  }

 private:
  win::UniqueModule module_;
  mail_library_api::CheckMailFn check_ = nullptr;
  mail_library_api::GetMailFn get_ = nullptr;
  mail_library_api::DeleteMailFn delete_ = nullptr;
  mail_library_api::CheckMailIdsFn checkIds_ = nullptr;
  mail_library_api::GetMailByIdFn getById_ = nullptr;
  mail_library_api::DeleteMailByIdFn deleteById_ = nullptr;
};

}  // namespace maillib_test
