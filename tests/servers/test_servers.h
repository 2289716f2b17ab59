// What a test needs to know about the running test servers (tests/servers/servers.py), and the
// mailbox changes tests make directly on disk. Header-only, plain C++17, for the native and the
// Windows build alike (under Wine the Linux file system is drive Z:).
//
//   test_servers::Servers servers;               // reads TEST_SERVERS_ENV (a compile definition)
//   int port = servers.Port("dovecot_port");
//   servers.ClearMailbox("scratch3");
//   servers.Deliver("scratch3", test_servers::SimpleMessage("A <a@example.org>", "Hello", "Hi\r\n"));
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef TEST_SERVERS_ENV
#error "define TEST_SERVERS_ENV as the path of servers.env in the build tree"
#endif

namespace test_servers {

// A Linux path as this program must spell it.
inline std::string NativePath(const std::string& path) {
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') return "Z:" + path;
#endif
  return path;
}

inline std::string SimpleMessage(const std::string& from, const std::string& subject, const std::string& body) {
  static std::atomic<int> counter{0};
  return "From: " + from + "\r\nTo: Test User <user@example.org>\r\nSubject: " + subject +
         "\r\nDate: Mon, 05 Jan 2026 10:00:00 +0100\r\nMessage-ID: <" +
         std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + "." + std::to_string(counter++) +
         "@test.example>\r\n\r\n" + body;
}

// The lines of the three messages of mailboxes.py's plain_set (PLAIN_LINES there), which Dovecot's
// user ann and the well-behaved fault scenarios serve.
inline const std::vector<std::string> kPlainLines = {"Ann Lee - Lunch?", "Bob Stone - Quarterly report",
                                                     "carol@example.org - (no subject)"};

class Servers {
 public:
  Servers() : Servers(TEST_SERVERS_ENV) {}
  explicit Servers(const std::string& envFile) {
    std::ifstream in(NativePath(envFile));
    if (!in) throw std::runtime_error("test servers not running: no " + envFile);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto equals = line.find('=');
      if (equals != std::string::npos) values_[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }

  std::string Get(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end()) throw std::runtime_error("servers.env has no " + key);
    return found->second;
  }
  int Port(const std::string& key) const { return std::stoi(Get(key)); }
  std::string Path(const std::string& key) const { return NativePath(Get(key)); }

  // The fault server's scenario NAME ("stall-greeting"): its host and port.
  std::string FaultHost(const std::string& scenario) const { return Get("fault_" + Key(scenario) + "_host"); }
  int FaultPort(const std::string& scenario) const { return Port("fault_" + Key(scenario) + "_port"); }
  // Everything the fault server logged for a scenario so far ("S4 C PASS ***" ...).
  std::string FaultLog(const std::string& scenario) const {
    return ReadFile(Path("fault_logs") + "/" + scenario + ".log");
  }
  // The folder a scenario serves its messages from: one file per message, sorted by name.
  std::string FaultFolder(const std::string& scenario) const { return Path("fault_mail") + "/" + scenario; }

  std::string Maildir(const std::string& user) const { return Path("mail_root") + "/" + user + "/Maildir"; }

  // Removes every message of a Dovecot user.
  void ClearMailbox(const std::string& user) const {
    for (const char* sub : {"cur", "new", "tmp"}) {
      std::filesystem::path folder = Maildir(user) + "/" + sub;
      if (!std::filesystem::exists(folder)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    }
  }
  // Delivers a message to a Dovecot user as a delivery agent would; returns its file name.
  std::string Deliver(const std::string& user, const std::string& message) const {
    return WriteNew(Maildir(user), message);
  }
  // Delivers a message into any Maildir (another Dovecot's, such as the sign-in servers').
  static std::string DeliverInto(const std::string& maildir, const std::string& message) {
    return WriteNew(maildir, message);
  }
  // The message files of a Dovecot user (cur/ and new/), of the inbox or of `folder` (".Trash").
  std::vector<std::string> MessageFiles(const std::string& user, const std::string& folder = "") const {
    std::vector<std::string> files;
    for (const char* sub : {"cur", "new"}) {
      std::filesystem::path path = Maildir(user) + (folder.empty() ? "" : "/" + folder) + "/" + sub;
      if (!std::filesystem::exists(path)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path().string());
    }
    return files;
  }
  // The message file of a Dovecot user's inbox whose content holds `text` ("" when none does).
  std::string MessageFileWith(const std::string& user, const std::string& text) const {
    for (const std::string& file : MessageFiles(user)) {
      if (ReadFile(file).find(text) != std::string::npos) return file;
    }
    return std::string();
  }

  // Replaces the messages a fault scenario serves.
  void SetFaultMessages(const std::string& scenario, const std::vector<std::string>& messages) const {
    std::filesystem::path folder = FaultFolder(scenario);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove(entry.path());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      char name[64];
      std::snprintf(name, sizeof(name), "m%06zu-%lld.eml", i,
                    static_cast<long long>(std::chrono::system_clock::now().time_since_epoch().count()));
      std::ofstream(folder / name, std::ios::binary) << messages[i];
    }
  }
  std::size_t FaultMessageCount(const std::string& scenario) const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FaultFolder(scenario))) {
      (void)entry;
      ++count;
    }
    return count;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

 private:
  static std::string Key(std::string name) {
    for (char& c : name) {
      if (c == '-') c = '_';
    }
    return name;
  }

  static std::string WriteNew(const std::string& maildir, const std::string& message) {
    static std::atomic<int> counter{0};
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::string name = std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) + "." +
                       std::to_string(counter++) + "_test.deliver";
    std::filesystem::create_directories(maildir + "/tmp");
    std::filesystem::create_directories(maildir + "/new");
    std::string tmp = maildir + "/tmp/" + name;
    std::ofstream(tmp, std::ios::binary) << message;
    std::filesystem::rename(tmp, maildir + "/new/" + name);
    return name;
  }

  std::map<std::string, std::string> values_;
};

}  // namespace test_servers
