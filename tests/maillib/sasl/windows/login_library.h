// postwren.func loaded as the docklet loads it, and its three login exports (CheckMailAs, GetMailAs,
// DeleteMailAs) called with a MailLogin and the docklet's buffer sizes, the check's buffers guarded as
// mail_library.h guards those of the password exports.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mail_library.h"
#include "mail_library_api.h"
#include "win_resources.h"

namespace maillib_test {

// Owns the strings that the MailLogin made by Record points into, so it has to outlive that
// record.
struct Login {
  std::string host;
  std::string user;
  std::string secret;
  int port = 0;
  int method = mail_library_api::kLoginBearerToken;
};

class LoginLibrary {
 public:
  // If the library does not load, the three pointers stay null and Loaded() is false. The calls
  // below do not check them, so a test must assert Loaded() first.
  LoginLibrary() : module_(LoadLibraryA(MAIL_LIBRARY_PATH)) {
    if (!module_) return;
    check_ = reinterpret_cast<mail_library_api::CheckMailAsFn>(GetProcAddress(module_.get(), "CheckMailAs"));
    get_ = reinterpret_cast<mail_library_api::GetMailAsFn>(GetProcAddress(module_.get(), "GetMailAs"));
    delete_ = reinterpret_cast<mail_library_api::DeleteMailAsFn>(GetProcAddress(module_.get(), "DeleteMailAs"));
  }
  bool Loaded() const { return check_ && get_ && delete_; }

  struct Check {
    int result = 0;
    std::vector<std::string> lines;  // the reason alone when result < 0
    std::vector<std::string> ids;
  };
  // Takes a pointer so that tests can pass null or malformed records. A result of 3 reads three
  // lines and three ids, a negative one reads the reason and no ids. The guards are checked first,
  // before the buffers are parsed.
  Check CheckMailAs(const MailLogin* record) const {
    const int size = mail_library_api::kListBufferSize;
    const int idsSize = mail_library_api::kIdBufferSize;
    GuardedBuffer lines(size);
    GuardedBuffer ids(idsSize);
    Check check;
    check.result = check_(record, lines.Data(), size, ids.Data(), idsSize);
    lines.ExpectGuardIntact("lines");
    ids.ExpectGuardIntact("ids");
    check.lines = NulTerminatedStrings(lines.Data(), size, check.result < 0 ? 1 : check.result);
    check.ids = NulTerminatedStrings(ids.Data(), idsSize, check.result < 0 ? 0 : static_cast<int>(check.lines.size()));
    return check;
  }
  Check CheckMailAs(const Login& login) const {
    const MailLogin record = Record(login);
    return CheckMailAs(&record);
  }
  // The reason of a failed check, or "count N".
  std::string Outcome(const Login& login) const {
    Check check = CheckMailAs(login);
    const std::string reason = check.lines.empty() ? "(no reason given)" : check.lines[0];
    // Asked before the general test for failure, so that a refused token keeps its own prefix.
    if (check.result == mail_library_api::kLoginRefused) return "refused: " + reason;
    if (check.result < 0) return reason;
    return "count " + std::to_string(check.result);
  }
  // On failure text holds the reason instead of the message. The bounded strnlen keeps the read
  // inside the buffer even if no terminator was written.
  int GetMailAs(const Login& login, const std::string& id, std::string& text) const {
    const MailLogin record = Record(login);
    std::vector<char> buffer(mail_library_api::kTextBufferSize, '\0');
    int result = get_(&record, id.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    text = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return result;
  }
  int DeleteMailAs(const Login& login, const std::string& id, std::string& reason) const {
    const MailLogin record = Record(login);
    std::vector<char> buffer(mail_library_api::kReasonBufferSize, '\0');
    int result = delete_(&record, id.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    reason = std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
    return result;
  }

  // Copies no text: the pointers hold only while login lives and its strings are unchanged. The
  // size tells the library how much of the record it may read.
  static MailLogin Record(const Login& login) {
    return MailLogin{sizeof(MailLogin),    login.host.c_str(), login.user.c_str(),
                     login.secret.c_str(), login.port,         login.method};
  }

 private:
  // The function pointers below are valid only while this module stays loaded.
  win::UniqueModule module_;
  mail_library_api::CheckMailAsFn check_ = nullptr;
  mail_library_api::GetMailAsFn get_ = nullptr;
  mail_library_api::DeleteMailAsFn delete_ = nullptr;
};

}  // namespace maillib_test
