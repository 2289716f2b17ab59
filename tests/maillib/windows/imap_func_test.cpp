// The real postwren.func with IMAP accounts, loaded as the docklet loads it, against Dovecot's IMAP
// (STARTTLS behind an imap:// host, implicit TLS on port 993) and the fault server's IMAP scenarios:
// TLS through Schannel with the library's own certificate check, the reason lines, GetMail leaving
// the message unseen, DeleteMail moving it to the trash.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mail_library_api.h"
#include "test_servers.h"

namespace {

namespace fs = std::filesystem;

struct ImapAccount {
  std::string host;
  std::string user;
  std::string password;
  int port;
};

// The three exports, and what their buffers came back holding.
class Exports {
 public:
  Exports() : module_(LoadLibraryA(MAIL_LIBRARY_PATH)) {
    if (!module_) return;
    check_ = reinterpret_cast<mail_library_api::CheckMailFn>(GetProcAddress(module_, "CheckMail"));
    get_ = reinterpret_cast<mail_library_api::GetMailFn>(GetProcAddress(module_, "GetMail"));
    delete_ = reinterpret_cast<mail_library_api::DeleteMailFn>(GetProcAddress(module_, "DeleteMail"));
  }
  ~Exports() {
    if (module_) FreeLibrary(module_);
  }
  bool Loaded() const { return check_ && get_ && delete_; }

  // The count, and the lines (or the reason line when the count is -1).
  int Check(const ImapAccount& a, std::vector<std::string>& lines) const {
    std::vector<char> buffer(mail_library_api::kListBufferSize);
    int count = check_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, buffer.data(),
                       static_cast<int>(buffer.size()));
    lines.clear();
    for (const char* at = buffer.data(); at < buffer.data() + buffer.size() && *at; at += std::strlen(at) + 1) {
      lines.emplace_back(at);
    }
    return count;
  }
  std::string Reason(const ImapAccount& a) const {
    std::vector<std::string> lines;
    int count = Check(a, lines);
    if (count != -1) return "count " + std::to_string(count);
    return lines.empty() ? "(no reason given)" : lines[0];
  }
  int Get(const ImapAccount& a, int number, std::string& text) const {
    std::vector<char> buffer(mail_library_api::kTextBufferSize);
    int result = get_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, number, buffer.data(),
                      static_cast<int>(buffer.size()));
    text = buffer.data();
    return result;
  }
  int Delete(const ImapAccount& a, int number) const {
    return delete_(a.host.c_str(), a.user.c_str(), a.password.c_str(), a.port, number);
  }

 private:
  HMODULE module_;
  mail_library_api::CheckMailFn check_ = nullptr;
  mail_library_api::GetMailFn get_ = nullptr;
  mail_library_api::DeleteMailFn delete_ = nullptr;
};

const std::vector<std::string> kPlainLines = {"Ann Lee - Lunch?", "Bob Stone - Quarterly report",
                                              "carol@example.org - (no subject)"};

class ImapFunc : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(exports_.Loaded()) << MAIL_LIBRARY_PATH; }

  // STARTTLS on a high port: the scheme says IMAP.
  ImapAccount StartTls(const std::string& user) const {
    return {"imap://" + servers_.Get("dovecot_host"), user, servers_.Get("scratch_password"),
            servers_.Port("dovecot_imap_port")};
  }
  // Port 993 says IMAP over TLS without any scheme.
  ImapAccount ImplicitTls(const std::string& user) const {
    return {servers_.Get("dovecot_tls_host"), user, servers_.Get("scratch_password"),
            servers_.Port("dovecot_imaps_port")};
  }
  ImapAccount Fault(const std::string& scenario, bool scheme = true) const {
    return {(scheme ? "imap://" : "") + servers_.FaultHost(scenario), servers_.Get("fault_user"),
            servers_.Get("fault_password"), servers_.FaultPort(scenario)};
  }
  std::string Maildir(const std::string& user) const { return servers_.Maildir(user); }
  std::size_t Files(const std::string& folder) const {
    if (!fs::exists(folder)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
  std::size_t LogSize() const { return test_servers::Servers::ReadFile(servers_.Path("dovecot_log")).size(); }

  test_servers::Servers servers_;
  Exports exports_;
};

// Takes imap6.
TEST_F(ImapFunc, DovecotOverStartTlsAndImplicitTls) {
  // This Dovecot makes every user's Trash itself.
  servers_.ClearMailbox("imap6");
  for (const char* subject : {"first", "second", "third"}) {
    servers_.Deliver("imap6", test_servers::SimpleMessage("Tester <t@example.org>", subject,
                                                          std::string("Body of ") + subject + "\r\n"));
  }
  std::size_t logStart = LogSize();
  for (const ImapAccount& account : {StartTls("imap6"), ImplicitTls("imap6")}) {
    SCOPED_TRACE(account.host + ":" + std::to_string(account.port));
    std::vector<std::string> lines;
    ASSERT_EQ(exports_.Check(account, lines), 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"Tester - first", "Tester - second", "Tester - third"}));
    std::string text;
    ASSERT_EQ(exports_.Get(account, 2, text), 1);
    EXPECT_NE(text.find("Body of second"), std::string::npos) << text;
  }
  // Read in the previewer, still unseen.
  std::vector<std::string> lines;
  EXPECT_EQ(exports_.Check(StartTls("imap6"), lines), 3);
  ASSERT_EQ(exports_.Delete(StartTls("imap6"), 1), 1);
  EXPECT_EQ(Files(Maildir("imap6") + "/.Trash/cur") + Files(Maildir("imap6") + "/.Trash/new"), 1u);
  EXPECT_EQ(exports_.Check(ImplicitTls("imap6"), lines), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"Tester - second", "Tester - third"}));

  // Every login inside TLS, by SASL PLAIN.
  std::string log = test_servers::Servers::ReadFile(servers_.Path("dovecot_log")).substr(logStart);
  int logins = 0;
  for (std::size_t at = log.find("imap-login: Info: Login: "); at != std::string::npos;
       at = log.find("imap-login: Info: Login: ", at + 1)) {
    std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find("method=PLAIN"), std::string::npos) << line;
    EXPECT_NE(line.find(", TLS"), std::string::npos) << "a login outside TLS: " << line;
    ++logins;
  }
  EXPECT_GE(logins, 6);
}

TEST_F(ImapFunc, TlsFaultsAndRefusalsReadAsMinusOneWithTheirReason) {
  struct Case {
    ImapAccount account;
    const char* reason;
  };
  ImapAccount unknown = Fault("imap-plain");
  unknown.host = "imapx://" + servers_.FaultHost("imap-plain");
  const Case cases[] = {
      {Fault("imap-tls-good", false), "count 3"},
      {Fault("imap-starttls-good"), "count 3"},
      {Fault("imap-tls-untrusted", false), "certificate not trusted"},
      {Fault("imap-starttls-untrusted"), "certificate not trusted"},
      {Fault("imap-tls-expired", false), "certificate expired"},
      {Fault("imap-tls-wrongname", false), "certificate name mismatch"},
      {Fault("imap-starttls-refused"), "server refused secure connection"},
      {Fault("imap-logindisabled"), "server allows no login without a secure connection"},
      {Fault("imap-login-unavailable"), "server busy"},
      {unknown, "unknown protocol in server name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exports_.Reason(c.account), c.reason) << c.account.host << ":" << c.account.port;
  }
  for (const char* scenario : {"imap-tls-untrusted", "imap-starttls-untrusted", "imap-tls-expired",
                               "imap-tls-wrongname", "imap-starttls-refused", "imap-logindisabled"}) {
    std::string log = servers_.FaultLog(scenario);
    EXPECT_EQ(log.find("LOGIN"), std::string::npos) << scenario << ": credentials sent\n" << log;
    EXPECT_EQ(log.find("AUTHENTICATE"), std::string::npos) << scenario << ": credentials sent\n" << log;
  }
  // The TLS handshake came before the credentials.
  std::string log = servers_.FaultLog("imap-starttls-good");
  ASSERT_NE(log.find(" tls"), std::string::npos) << log;
  EXPECT_LT(log.find(" tls"), log.find("C LOGIN")) << log;
}

}  // namespace
