// What the sign-in tests under Wine share: the sign-in servers' settings (signin.env), the per-client
// behaviour of the test authorization server and its request log, the browser that plays the user
// (test_browser.py, named to Wine's winebrowser for the length of a test suite), and whether a
// redirect listener is still there.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "json_object.h"
#include "sign_in_account.h"
#include "sign_in_result.h"
#include "test_servers.h"

namespace signin_test {

inline const test_servers::Servers& Env() {
  static const test_servers::Servers kEnv(SIGNIN_SERVERS_ENV);
  return kEnv;
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes a file whole, through a rename, so that a reader never sees half of it.
inline void WriteWhole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
  }
  MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The server's own log of one client (oauth_provider.py), emptied whenever the client is configured.
inline std::string ClientLogPath(const std::string& clientId) {
  return Env().Path("provider_dir") + "/clients/" + clientId + ".log";
}

// How the authorization server treats CLIENT_ID from now on: a JSON object of oauth_provider.py's
// client keys. The client's log starts afresh, so that what an earlier run of a test (ctest --repeat)
// caused never counts in this one.
inline void ConfigureClient(const std::string& clientId, const std::string& settingsJson) {
  DeleteFileA(ClientLogPath(clientId).c_str());
  WriteWhole(Env().Path("provider_dir") + "/clients/" + clientId + ".json", settingsJson);
}

// The server's log lines about one client since it was last configured, each read as an object.
inline std::vector<signin::JsonObject> ProviderLog(const std::string& clientId) {
  std::vector<signin::JsonObject> entries;
  std::istringstream lines(ReadWhole(ClientLogPath(clientId)));
  std::string line;
  while (std::getline(lines, line)) {
    auto entry = signin::JsonObject::Parse(line);
    if (entry && entry->String("client_id") == clientId) entries.push_back(std::move(*entry));
  }
  return entries;
}

// How often the provider looked at an access token for the client (Dovecot asks at every login) and
// found it `outcome` ("active", "expired", ...).
inline int Introspections(const std::string& clientId, const std::string& outcome) {
  int n = 0;
  for (const auto& entry : ProviderLog(clientId))
    n += entry.String("path") == "/introspect" && entry.String("outcome") == outcome;
  return n;
}

// An account that signs in with the test server through its discovery document.
inline signin::SignInAccount TestAccount(const std::string& clientId, const std::string& user) {
  signin::SignInAccount account;
  account.host = "imaps://" + Env().Get("oauth_host");
  account.port = Env().Port("oauth_imaps_port");
  account.username = user;
  account.issuer = Env().Get("provider_issuer");
  account.clientId = clientId;
  return account;
}

// The browser: what it is to do at the next sign-in, and what it did.
class Browser {
 public:
  static std::string InstructionsPath() { return test_servers::NativePath(SIGNIN_BROWSER_INSTRUCTIONS); }
  static std::string LogPath() { return test_servers::NativePath(SIGNIN_BROWSER_INSTRUCTIONS) + ".log"; }

  // mode: follow, record, swap_code (test_browser.py); extra: more JSON members, ", ..." form.
  static void Next(const std::string& mode, const std::string& extra = "") {
    DeleteFileA(LogPath().c_str());
    WriteWhole(InstructionsPath(), "{\"mode\": \"" + mode + "\", \"ca_cert\": \"" + Env().Get("ca_cert") +
                                       "\", \"log\": \"" + std::string(SIGNIN_BROWSER_INSTRUCTIONS) + ".log\"" + extra +
                                       "}");
  }
  // The browser's line about its run, once it wrote it (empty after `seconds`).
  static std::string WaitForLog(int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      const std::string text = ReadWhole(LogPath());
      if (!text.empty() && text.back() == '\n') return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }
};

// Names the test browser to winebrowser while it lives, and puts back what was there.
class BrowserInstalled {
 public:
  BrowserInstalled() {
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                    &key_, nullptr);
    char previous[1024] = {};
    DWORD size = sizeof previous - 1;
    had_ = RegQueryValueExA(key_, "Browsers", nullptr, nullptr, reinterpret_cast<BYTE*>(previous), &size) == 0;
    previous_ = previous;
    const std::string browser = SIGNIN_TEST_BROWSER;
    RegSetValueExA(key_, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(browser.c_str()),
                   static_cast<DWORD>(browser.size() + 1));
  }
  ~BrowserInstalled() {
    if (had_)
      RegSetValueExA(key_, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(previous_.c_str()),
                     static_cast<DWORD>(previous_.size() + 1));
    else
      RegDeleteValueA(key_, "Browsers");
    RegCloseKey(key_);
  }
  BrowserInstalled(const BrowserInstalled&) = delete;
  BrowserInstalled& operator=(const BrowserInstalled&) = delete;

 private:
  HKEY key_ = nullptr;
  bool had_ = false;
  std::string previous_;
};

// A test fixture over Base (::testing::Test, or a fixture of the dock) whose suite runs with the test
// browser named to winebrowser.
template <class Base>
class WithTestBrowser : public Base {
 protected:
  static void SetUpTestSuite() {
    Base::SetUpTestSuite();
    installedBrowser.emplace();
  }
  static void TearDownTestSuite() {
    installedBrowser.reset();
    Base::TearDownTestSuite();
  }

 private:
  static inline std::optional<BrowserInstalled> installedBrowser;
};

// Whether something accepts connections on 127.0.0.1:port (a sign-in's redirect listener, say).
bool Listening(int port);

// A whole sign-in of `account` (sign_in_flow.h) with the browser going through the provider's pages
// as a user who signs in; success sets the account's refresh token, a failure says how it ended.
::testing::AssertionResult SignInThroughBrowser(signin::SignInAccount& account, DWORD waitMilliseconds = 20000);

// The port of the redirect_uri in an authorization URL the browser noted.
inline int RedirectPort(const std::string& browserLog) {
  const std::string marker = "redirect_uri=http%3A%2F%2F127.0.0.1%3A";
  const std::size_t at = browserLog.find(marker);
  return at == std::string::npos ? 0 : std::atoi(browserLog.c_str() + at + marker.size());
}

}  // namespace signin_test
