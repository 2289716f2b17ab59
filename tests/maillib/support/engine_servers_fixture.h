// The engines against the test servers over plain TCP: a client of their own per test, sharing one
// AccountMemory as the library's calls do, and the mailbox changes another mail client would make.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mail_client.h"
#include "posix_connector.h"
#include "server_logs.h"
#include "test_servers.h"

namespace maillib_test {

// Puts a fault scenario's messages back as they were when the test is done with them.
class MailboxBackup {
 public:
  explicit MailboxBackup(std::string folder) : folder_(std::move(folder)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      files_.emplace_back(entry.path().filename().string(), test_servers::Servers::ReadFile(entry.path().string()));
    }
  }
  ~MailboxBackup() {
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) std::filesystem::remove(entry.path());
    for (const auto& [name, content] : files_) std::ofstream(folder_ + "/" + name, std::ios::binary) << content;
  }

 private:
  std::string folder_;
  std::vector<std::pair<std::string, std::string>> files_;
};

// What the POP3 and the IMAP fixtures share: the servers, a patient and an impatient connector, the
// memory both clients of a test share, and what the servers logged.
class AgainstServers : public ::testing::Test {
 protected:
  // Dovecot may take a few seconds over the first login after a failed one, so only the stall tests
  // use the impatient connector.
  AgainstServers() : connector_(std::chrono::seconds(10)), impatientConnector_(std::chrono::seconds(2)) {}

  pop3::Account Fault(const std::string& scenario) const {
    return {servers_.FaultHost(scenario), servers_.Get("fault_user"), servers_.Get("fault_password"),
            servers_.FaultPort(scenario)};
  }
  // The fault server's sessions of a scenario that began after `skip` earlier ones.
  std::vector<FaultSession> SessionsAfter(const std::string& scenario, std::size_t skip) const {
    auto all = ParseFaultLog(servers_.FaultLog(scenario));
    return std::vector<FaultSession>(all.begin() + static_cast<std::ptrdiff_t>(std::min(skip, all.size())), all.end());
  }
  std::size_t SessionCount(const std::string& scenario) const { return SessionsAfter(scenario, 0).size(); }
  // A Dovecot log once every `service` session of `user` has ended (Dovecot logs that just after the
  // client left).
  static std::string SettledLog(const std::string& path, const std::string& user, const std::string& service = "pop3") {
    std::string log = test_servers::Servers::ReadFile(path);
    for (int i = 0; i < 100 && !DovecotSessionsEnded(log, user, service); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      log = test_servers::Servers::ReadFile(path);
    }
    return log;
  }

  test_servers::Servers servers_;
  PosixConnector connector_;
  pop3::AccountMemory memory_;
  PosixConnector impatientConnector_;
};

class EngineAgainstServers : public AgainstServers {
 protected:
  EngineAgainstServers()
      : client_(connector_, memory_, std::chrono::seconds(60)),
        impatientClient_(impatientConnector_, memory_, std::chrono::seconds(60)) {}

  pop3::Account Apop(const std::string& user) const {
    return {servers_.Get("dovecot_host"), user, Password(user), servers_.Port("dovecot_apop_port")};
  }
  std::string Password(const std::string& user) const {
    return user.rfind("scratch", 0) == 0 ? servers_.Get("scratch_password") : servers_.Get("password_" + user);
  }

  pop3::CheckResult Check(const pop3::Account& account, pop3::Failure expected = pop3::Failure::kNone,
                          std::size_t budget = 32000) {
    pop3::CheckResult result;
    EXPECT_EQ(client_.Check(account, budget, result), expected) << account.host << ":" << account.port;
    return result;
  }
  std::string Fetch(const pop3::Account& account, std::uint32_t number) {
    pop3::FetchResult result;
    EXPECT_EQ(client_.Fetch(account, number, result), pop3::Failure::kNone);
    return result.text;
  }
  std::vector<std::string> FaultFiles(const std::string& scenario) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(servers_.FaultFolder(scenario))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void SetMessages(const std::string& scenario, const std::vector<std::string>& subjects) {
    std::vector<std::string> messages;
    for (const std::string& subject : subjects) {
      messages.push_back(test_servers::SimpleMessage("Tester <t@example.org>", subject, "Body of " + subject + "\r\n"));
    }
    servers_.SetFaultMessages(scenario, messages);
  }

  pop3::MailClient client_;
  pop3::MailClient impatientClient_;
};

}  // namespace maillib_test
