// The real postwren.func, loaded as the docklet loads it (LoadLibrary + GetProcAddress), against
// Dovecot and the fault server: TLS through Schannel with the library's own certificate check, the
// failure lines, GetMail's text, and DeleteMail when message numbers have moved.
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mail_library.h"
#include "server_logs.h"
#include "test_revocation_server.h"
#include "test_servers.h"

namespace {

using maillib_test::Account;
using maillib_test::MailLibrary;

using test_servers::kPlainLines;

// Each test gets its own fixture and so its own load of the library, while the servers, their logs
// and the mailboxes are shared. The account builders choose the kind of connection through host
// and port. Since the logs keep growing, a test notes the size with LogSize first and later reads
// only what LogSince finds behind it. A failed assertion in SetUp keeps the test body from running
// with null function pointers.
class PostwrenFunc : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(library_.Loaded()) << MAIL_LIBRARY_PATH; }

  Account Dovecot(const std::string& user) const {
    return {servers_.Get("dovecot_host"), user, Password(user), servers_.Port("dovecot_port")};
  }
  Account DovecotImplicitTls(const std::string& user) const {
    return {servers_.Get("dovecot_tls_host"), user, Password(user), servers_.Port("dovecot_tls_port")};
  }
  Account DovecotApop(const std::string& user) const {
    return {servers_.Get("dovecot_host"), user, Password(user), servers_.Port("dovecot_apop_port")};
  }
  Account Fault(const std::string& scenario) const {
    return {servers_.FaultHost(scenario), servers_.Get("fault_user"), servers_.Get("fault_password"),
            servers_.FaultPort(scenario)};
  }
  std::string Password(const std::string& user) const {
    // "scratch1" and "scratch2" share one password; "ann" has its own under the key
    // "password_ann".
    return user.rfind("scratch", 0) == 0 ? servers_.Get("scratch_password") : servers_.Get("password_" + user);
  }
  std::string LogSince(const std::string& key, std::size_t offset) const {
    std::string log = test_servers::Servers::ReadFile(servers_.Path(key));
    // The check keeps substr from throwing when the log is shorter than the offset; nothing new
    // reads as "".
    return offset < log.size() ? log.substr(offset) : std::string();
  }
  std::size_t LogSize(const std::string& key) const {
    return test_servers::Servers::ReadFile(servers_.Path(key)).size();
  }
  // The log once every session of `user` has ended (Dovecot logs that just after the client left).
  std::string SettledLog(const std::string& key, const std::string& user) const {
    std::string log = test_servers::Servers::ReadFile(servers_.Path(key));
    // Polls up to 100 times 50 ms, about 5 seconds, then returns the log as it is, so a missing
    // end line shows up in the caller's expectations and not as a hang.
    for (int i = 0; i < 100 && !maillib_test::DovecotSessionsEnded(log, user); ++i) {
      Sleep(50);
      log = test_servers::Servers::ReadFile(servers_.Path(key));
    }
    return log;
  }

  test_servers::Servers servers_;
  MailLibrary library_;
};

TEST_F(PostwrenFunc, DovecotOverStlsImplicitTlsAndApop) {
  // Both sizes are taken before the first check, so logins of earlier tests are not mistaken for
  // these.
  std::size_t tlsLog = LogSize("dovecot_log");
  std::size_t apopLog = LogSize("dovecot_apop_log");
  for (const Account& account : {Dovecot("ann"), DovecotImplicitTls("ann"), DovecotApop("ann")}) {
    SCOPED_TRACE(account.host + ":" + std::to_string(account.port));
    MailLibrary::Check result = library_.CheckMail(account);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.lines, kPlainLines);
  }
  // SASL PLAIN inside TLS on both TLS ports; APOP where there is no TLS.
  std::string tls = LogSince("dovecot_log", tlsLog);
  EXPECT_NE(tls.find("user=<ann>, method=PLAIN, rip=127.0.0.1, lip=127.0.0.1"), std::string::npos) << tls;
  EXPECT_NE(tls.find("lip=" + servers_.Get("dovecot_tls_host")), std::string::npos) << tls;
  // Looks at every login behind the offset, whoever made it: a test running at the same time must
  // not log in to this server without TLS either.
  for (std::size_t at = tls.find("Login: "); at != std::string::npos; at = tls.find("Login: ", at + 1)) {
    std::string line = tls.substr(at, tls.find('\n', at) - at);
    EXPECT_NE(line.find(", TLS"), std::string::npos) << "a login outside TLS: " << line;
  }
  EXPECT_NE(LogSince("dovecot_apop_log", apopLog).find("user=<ann>, method=APOP"), std::string::npos);
}

TEST_F(PostwrenFunc, SaslPlainLogsInWithAPasswordOutsideAscii) {
  if (GetACP() != 1252) GTEST_SKIP() << "the password below is spelled in code page 1252";
  // The server keeps "grüße-secret" in UTF-8; the docklet hands it over in the ANSI code page.
  Account umlaut = Dovecot("umlaut");
  // Makes sure the configured password really is UTF-8, so that the two spellings differ: ü is C3
  // BC there and FC in code page 1252, ß is C3 9F and DF. The literals are split before the "e"
  // because a \x escape takes in all hex digits that follow, and "\x9Fe" would be one escape.
  ASSERT_EQ(umlaut.password,
            "gr\xC3\xBC\xC3\x9F"
            "e-secret");
  umlaut.password =
      "gr\xFC\xDF"
      "e-secret";
  // "count 0" is a success: the login worked and the mailbox is empty.
  EXPECT_EQ(library_.Failure(umlaut), "count 0");
  // This account still has the UTF-8 bytes. Read as code page 1252, C3 BC is two characters, so
  // the server is given a different password.
  EXPECT_EQ(library_.Failure(DovecotImplicitTls("umlaut")), "login rejected") << "UTF-8 bytes are not ANSI";
}

// The library's memory of servers that secured a session: HKCU, one value per server and user.
class TlsHistoryValue {
 public:
  explicit TlsHistoryValue(std::string name) : name_(std::move(name)) {}
  // Runs also when an assertion leaves the test early, so the value cannot change what later tests
  // see.
  ~TlsHistoryValue() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, name_.c_str()); }
  bool Present() const {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD makes a value of another type count as absent, and any number but 1 does
    // too.
    return RegGetValueA(HKEY_CURRENT_USER, kKey, name_.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) ==
               ERROR_SUCCESS &&
           value == 1;
  }
  // As a session secured in an earlier run of the dock left it.
  void Set() const {
    const DWORD one = 1;
    RegSetKeyValueA(HKEY_CURRENT_USER, kKey, name_.c_str(), REG_DWORD, &one, sizeof(one));
  }

 private:
  static constexpr char kKey[] = "Software\\Postwren Docklet\\Servers secured with TLS";
  std::string name_;
};

TEST_F(PostwrenFunc, AServerThatOnceOfferedTlsIsNeverLoggedIntoWithoutIt) {
  // scratch1 only: other tests use the APOP server without TLS for their users meanwhile.
  const std::string user = "scratch1";
  const Account stls = Dovecot(user);
  // The value name is host, colon, port, space, user, as in "mail.example.org:110 scratch1". It
  // has to match the library's spelling exactly, or Present finds nothing and Set has no effect on
  // the check.
  TlsHistoryValue stlsValue(stls.host + ":" + std::to_string(stls.port) + " " + user);
  // The expected count is read from the mailbox folder because another test fills scratch1 too,
  // and what it leaves there depends on the order of the tests.
  EXPECT_EQ(library_.Failure(stls), "count " + std::to_string(servers_.MessageFiles(user).size()));
  EXPECT_TRUE(stlsValue.Present()) << "a secured session is remembered";

  // The same server seen without STLS and without the APOP timestamp (as a man in the middle would
  // show it) stands in here as the server without TLS, with the memory of an earlier run.
  const Account plain = DovecotApop(user);
  TlsHistoryValue plainValue(plain.host + ":" + std::to_string(plain.port) + " " + user);
  const std::size_t logBefore = LogSize("dovecot_apop_log");
  // Has to come before the check: without the value this server is an ordinary one without TLS,
  // and the login would go ahead, as the last expectation of the test shows.
  plainValue.Set();
  EXPECT_EQ(library_.Failure(plain), "server no longer offers secure connection");
  std::string reason;
  // The identity is made up, but the reason expected is the missing TLS: deleting is held to the
  // same rule as checking.
  EXPECT_EQ(library_.DeleteMailById(plain, "x", reason), -1);
  EXPECT_EQ(reason, "server no longer offers secure connection");
  // Covers both calls above; a login by either would have left the user's name behind the offset.
  EXPECT_EQ(LogSince("dovecot_apop_log", logBefore).find("user=<" + user + ">"), std::string::npos)
      << "logged in without TLS";
  // A server that never offered TLS keeps working.
  RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Postwren Docklet\\Servers secured with TLS",
                     (plain.host + ":" + std::to_string(plain.port) + " " + user).c_str());
  // Only the start of the text is compared: any count will do, since the point is that the login
  // works again once the value is gone.
  EXPECT_EQ(library_.Failure(plain).rfind("count ", 0), 0u);
}

TEST_F(PostwrenFunc, TlsWithoutSaslUsesUserPassInsideTls) {
  // tls-crl-good: revocation checked against the served CRL; tls-crl-offline: its CRL is out of reach.
  for (const char* scenario : {"tls-good", "stls-good", "tls-crl-good", "tls-crl-offline"}) {
    SCOPED_TRACE(scenario);
    MailLibrary::Check result = library_.CheckMail(Fault(scenario));
    // Holds for tls-crl-offline as well: a revocation list that cannot be fetched does not by
    // itself refuse the certificate.
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.lines, kPlainLines);
    std::string log = servers_.FaultLog(scenario);
    ASSERT_NE(log.find(" tls"), std::string::npos);
    EXPECT_LT(log.find(" tls"), log.find("C USER")) << log;
  }
  // The counts above would be the same if nobody had asked for the list, so the request itself is
  // looked up in the log of the list's server.
  EXPECT_NE(test_servers::Servers::ReadFile(servers_.Path("fault_logs") + "/crl.log").find("GET /test-ca.crl"),
            std::string::npos)
      << "revocation was not checked";
}

// The library's memory of certificates found revoked: HKCU, one value per thumbprint.
class RevokedCertificateValue {
 public:
  explicit RevokedCertificateValue(std::string thumbprint) : name_(std::move(thumbprint)) {}
  // There is no Set here because the library must write this value itself. Removing it afterwards
  // lets the next run begin with a certificate not yet known as revoked.
  ~RevokedCertificateValue() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, name_.c_str()); }
  bool Present() const {
    DWORD value = 0;
    DWORD size = sizeof(value);
    return RegGetValueA(HKEY_CURRENT_USER, kKey, name_.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) ==
               ERROR_SUCCESS &&
           value == 1;
  }

 private:
  static constexpr char kKey[] = "Software\\Postwren Docklet\\Revoked server certificates";
  std::string name_;
};

// The SHA-1 thumbprint of a PEM certificate file, in upper-case hex ("" when it cannot be read).
std::string ThumbprintOfPemFile(const std::string& path) {
  const std::string pem = test_servers::Servers::ReadFile(path);
  DWORD size = 0;
  if (pem.empty() ||
      !CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    return {};
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr)) return {};
  PCCERT_CONTEXT certificate = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
  if (!certificate) return {};
  BYTE hash[20];
  DWORD hashSize = sizeof(hash);
  const bool hashed = CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, hash, &hashSize);
  // Freed before the result is looked at, so that the failing path releases the context too.
  CertFreeCertificateContext(certificate);
  if (!hashed) return {};
  std::string text;
  char digits[3];
  for (DWORD i = 0; i < hashSize; ++i) {
    // Two digits per byte, leading zero included: 0x0A gives "0A", and the 20 bytes of a SHA-1
    // hash give 40 characters. The value name would not match with a zero missing.
    std::snprintf(digits, sizeof digits, "%02X", hash[i]);
    text += digits;
  }
  return text;
}

// What check_mail_once printed for the account: a CheckMail in a process of its own.
std::string CheckInNewProcess(const Account& account) {
  // The TRUE makes both pipe ends inheritable, which the child needs for the write end.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // This text and "(not started)" match no reason line, so a helper that never ran fails the
  // comparison and says why.
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "(no pipe)";
  win::UniqueHandle reader(readEnd);
  win::UniqueHandle writer(writeEnd);
  // The child has no use for the read end, so it is taken out of the inheritance again.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // Only the two paths are quoted. Host, user and password must be free of spaces, or the helper
  // would count more than its six arguments and print its usage.
  std::string command = std::string("\"") + CHECK_MAIL_ONCE_PATH + "\" \"" + MAIL_LIBRARY_PATH + "\" " + account.host +
                        " " + std::to_string(account.port) + " " + account.user + " " + account.password;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return "(not started)";
  }
  win::UniqueHandle processHandle(process.hProcess);
  win::UniqueHandle threadHandle(process.hThread);
  // As long as this process kept its own write end open, ReadFile would not report the end of the
  // pipe when the child exits, and the loop below would wait forever.
  writer.reset();  // the child holds the only write end now
  std::string output;
  char buffer[512];
  DWORD received = 0;
  while (ReadFile(reader.get(), buffer, sizeof buffer, &received, nullptr) && received > 0)
    output.append(buffer, received);
  // Waits only after the pipe is drained. The other way round, a child blocked on a full pipe and
  // a parent waiting for its exit would hold each other up until the 60 seconds are over.
  WaitForSingleObject(process.hProcess, 60000);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// Revocation is final: under Wine the revocation list in the prefix's cache calls a listed
// certificate good at every later chain build, and on Windows a revocation server out of reach
// leaves the status unknown; neither may bring the certificate back.
TEST_F(PostwrenFunc, ACertificateFoundRevokedStaysRefusedWhenItsRevocationServerIsGone) {
  const Account account = Fault("tls-revoked-alone");
  const std::string caCert = servers_.Path("ca_cert");
  // The certificate lies next to the CA's: "/certs/ca.crt" is cut at the last slash to "/certs",
  // and the file name is added.
  const std::string thumbprint = ThumbprintOfPemFile(caCert.substr(0, caCert.rfind('/')) + "/revoked-alone.crt");
  ASSERT_FALSE(thumbprint.empty());
  // Declared before the first check, so that the registry value is removed however the test ends.
  RevokedCertificateValue remembered(thumbprint);
  {
    // Lives only in this block. The checks after it find nobody to ask about the certificate,
    // which is the situation under test.
    maillib_test::TestRevocationServer revocation(servers_.Port("own_crl_port"),
                                                  test_servers::Servers::ReadFile(servers_.Path("own_crl")));
    ASSERT_TRUE(revocation.Listening());
    EXPECT_EQ(library_.Failure(account), "certificate revoked");
    EXPECT_GE(revocation.Connections(), 1) << "the revocation list was not asked for";
  }
  EXPECT_TRUE(remembered.Present());
  EXPECT_EQ(library_.Failure(account), "certificate revoked") << "a later check in the same process";
  // A new process has none of this one's memory, so with the revocation server gone the refusal
  // has to rest on what was stored outside the process.
  EXPECT_EQ(CheckInNewProcess(account), "certificate revoked") << "a check in a new process";
  const std::string log = servers_.FaultLog("tls-revoked-alone");
  std::size_t sessions = 0;
  for (std::size_t at = log.find(" tls\n"); at != std::string::npos; at = log.find(" tls\n", at + 1)) ++sessions;
  // One TLS session for each of the three checks: first, repeated, and in the new process. The
  // later two really met the server again and refused its certificate.
  EXPECT_EQ(sessions, 3u) << log;
  EXPECT_EQ(log.find("C USER"), std::string::npos) << "credentials sent\n" << log;
  EXPECT_EQ(log.find("C PASS"), std::string::npos) << "credentials sent\n" << log;
}

TEST_F(PostwrenFunc, EveryFailureReadsAsMinusOneWithItsReason) {
  struct Case {
    Account account;
    const char* reason;
  };
  // The three accounts start as the working "ann" with one field changed, so only that field can
  // be the cause of the failure.
  Account wrongPassword = Dovecot("ann");
  wrongPassword.password = "not it";
  Account nobody = Dovecot("ann");
  nobody.port = 1;
  Account noSuchHost = Dovecot("ann");
  // The top-level domain "invalid" is reserved and never resolves, so this case fails in the name
  // lookup, while port 1 above fails in the connect. Both give the same reason.
  noSuchHost.host = "no-such-host.invalid";
  const Case cases[] = {
      {wrongPassword, "login rejected"},
      {nobody, "server not reachable"},
      {noSuchHost, "server not reachable"},
      {Fault("tls-untrusted"), "certificate not trusted"},
      {Fault("stls-untrusted"), "certificate not trusted"},
      {Fault("tls-expired"), "certificate expired"},
      {Fault("tls-wrongname"), "certificate name mismatch"},
      {Fault("tls-revoked"), "certificate revoked"},
      {Fault("stls-refused"), "server refused secure connection"},
      {Fault("in-use"), "mailbox in use"},
      {Fault("login-delay"), "login too soon, try later"},
      {Fault("stat-negative"), "protocol error"},
      {Fault("drop-in-uidl"), "connection lost"},
      {Fault("endless-greeting"), "protocol error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(library_.Failure(c.account), c.reason) << c.account.host << ":" << c.account.port;
  }
  // In these six scenarios the failure comes before the login, so the name and password must not
  // appear in the server's log at all.
  for (const char* scenario :
       {"tls-untrusted", "stls-untrusted", "tls-expired", "tls-wrongname", "tls-revoked", "stls-refused"}) {
    std::string log = servers_.FaultLog(scenario);
    EXPECT_EQ(log.find("C USER"), std::string::npos) << scenario << ": credentials sent\n" << log;
    EXPECT_EQ(log.find("C PASS"), std::string::npos) << scenario << ": credentials sent\n" << log;
  }
  // Through a channel whose certificate failed goes at most the capability question.
  for (const maillib_test::FaultSession& session : maillib_test::ParseFaultLog(servers_.FaultLog("stls-untrusted"))) {
    for (const std::string& command : session.CommandsAfter("STLS")) EXPECT_EQ(command, "CAPA");
  }
  // No buffer at all still gives the count, or -1.
  EXPECT_EQ(library_.CheckMail(Dovecot("ann"), 0).count, 3);
}

TEST_F(PostwrenFunc, LinesFillTheBufferWithWholeLinesOnly) {
  // The count is that of the mailbox, not of the lines: 30 bytes hold the first line, and the
  // second is left out whole and not cut.
  MailLibrary::Check small = library_.CheckMail(Dovecot("ann"), 30);
  EXPECT_EQ(small.count, 3);
  EXPECT_EQ(small.lines, std::vector<std::string>(kPlainLines.begin(), kPlainLines.begin() + 1));

  // Port serves here as a reader for any number in the settings; this one is a count of messages.
  const int large = servers_.Port("large_count");
  MailLibrary::Check full = library_.CheckMail(DovecotImplicitTls("large"));
  ASSERT_EQ(full.count, large);
  std::size_t used = 0;
  for (std::size_t i = 0; i < full.lines.size(); ++i) {
    EXPECT_EQ(full.lines[i], "Sender " + std::to_string(i + 1) + " - Message number " + std::to_string(i + 1));
    // The extra byte is the NUL: "Sender 1 - Message number 1" has 27 characters and takes 28
    // bytes.
    used += full.lines[i].size() + 1;
  }
  EXPECT_LE(used, 32000u);
  EXPECT_GT(used, 32000u - 40);
  // Unchanged: the same lines, and not one header downloaded again.
  std::size_t logBefore = SettledLog("dovecot_log", "large").size();
  // The offset comes from a settled log. If the end line of the first session were still to be
  // written, it would land behind the offset and be taken for this one's.
  MailLibrary::Check warm = library_.CheckMail(DovecotImplicitTls("large"));
  EXPECT_EQ(warm.lines, full.lines);
  std::string log = SettledLog("dovecot_log", "large").substr(logBefore);
  std::size_t end = log.find("pop3(large)");
  ASSERT_NE(end, std::string::npos) << log;
  // Searched from the session's end line on: zero TOP commands means that the lines came from the
  // library's memory.
  EXPECT_NE(log.find(" top=0/0,", end), std::string::npos) << log;
}

TEST_F(PostwrenFunc, DisplayLinesAreInTheAnsiCodePage) {
  MailLibrary::Check result = library_.CheckMail(DovecotApop("tricky"));
  ASSERT_EQ(result.count, 10);
  ASSERT_EQ(result.lines.size(), 10u);
  for (const std::string& line : result.lines) EXPECT_LE(line.size(), 1123u);
  // The exact bytes hold in code page 1252 only, where FC is ü and 80 is the euro sign; the other
  // expectations run without this condition.
  if (GetACP() == 1252) {
    EXPECT_EQ(result.lines[0],
              "J\xF6rg M\xFCller - Gr\xFC\xDF"
              "e aus K\xF6ln");
    EXPECT_EQ(result.lines[2], "Caf\xE9 Owner - Price \x80 5");
  }
  // Characters the code page lacks turn into "?". Position 0 means that the line begins this way.
  EXPECT_EQ(result.lines[3].find("Tokyo - ?"), 0u) << result.lines[3];
}

TEST_F(PostwrenFunc, GetMailGivesReadableTextCutToTheBuffer) {
  std::string text;
  ASSERT_EQ(library_.GetMail(Dovecot("ann"), 2, text), 1);
  EXPECT_NE(text.find("Quarterly report"), std::string::npos) << text;
  if (GetACP() == 1252) {
    EXPECT_NE(text.find("Gr\xFC\xDF"
                        "e,"),
              std::string::npos)
        << text;
  }
  EXPECT_NE(text.find("report.pdf"), std::string::npos) << text;
  EXPECT_EQ(text.find("JVBERi0"), std::string::npos) << "attachment data is not text";
  // With CRLF an empty line reads "\r\n\r\n", so two bare line feeds in a row would mean that a
  // carriage return is missing.
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << "CRLF line ends";

  ASSERT_EQ(library_.GetMail(Dovecot("ann"), 2, text, 80), 1);
  // Less than 80 and not equal, as one byte belongs to the NUL; without a NUL, Text would give all
  // 80. The notice takes 45 of the 79 characters, which leaves 34 for the message itself.
  EXPECT_LT(text.size(), 80u);
  EXPECT_NE(text.find("[The rest of this message does not fit here.]"), std::string::npos) << text;
  // A number beyond the three messages is answered with 0, "no such message", and not with the -1
  // of a failed call.
  EXPECT_EQ(library_.GetMail(Dovecot("ann"), 99, text), 0);
}

TEST_F(PostwrenFunc, HugeMessageIsNotDownloadedWhole) {
  // 20 MB, far more than the socket buffers hold: if the library read it all the fault server would
  // log the whole answer as sent.
  std::string body;
  for (int i = 0; body.size() < 20 * 1024 * 1024; ++i)
    body += "Line " + std::to_string(i) + " of a very long body.\r\n";
  std::string folder = servers_.FaultFolder("plain");
  // The stream that writes the file is a temporary: it is flushed and closed at the end of its
  // statement, so the server finds the file complete.
  std::string huge = folder + "/zz-huge.eml";
  { std::ofstream(huge, std::ios::binary) << test_servers::SimpleMessage("Big <big@example.org>", "Huge", body); }
  MailLibrary::Check checked = library_.CheckMail(Fault("plain"));
  std::string text;
  int result = library_.GetMail(Fault("plain"), checked.count, text);
  std::string log = servers_.FaultLog("plain");
  // Removed before the first assertion, since a failing ASSERT returns at once and would leave 20
  // MB behind in a folder that other runs use.
  std::filesystem::remove(huge);
  // The scenario's own three messages and the huge one. It has to be the last, because its number
  // is taken from the count.
  ASSERT_EQ(checked.count, 4);
  EXPECT_EQ(checked.lines.back(), "Big - Huge");
  ASSERT_EQ(result, 1);
  EXPECT_NE(text.find("Line 0 of a very long body."), std::string::npos);
  EXPECT_NE(text.find("[The rest of this message does not fit here.]"), std::string::npos);
  std::size_t retr = log.rfind("C RETR 4");
  ASSERT_NE(retr, std::string::npos) << log;
  std::string session = log.substr(0, log.find(' ', retr));
  EXPECT_EQ(log.find(session + " sent RETR", retr), std::string::npos) << "the whole message was read";
}

TEST_F(PostwrenFunc, DeleteMailDeletesTheMessageTheLineShowedEvenAfterRenumbering) {
  const std::string user = "scratch2";
  // Starts from an empty mailbox, so that the line numbers below are known.
  servers_.ClearMailbox(user);
  for (const char* subject : {"first", "second", "third"}) {
    servers_.Deliver(
        user, test_servers::SimpleMessage("Tester <t@example.org>", subject, std::string("Body ") + subject + "\r\n"));
  }
  ASSERT_EQ(library_.CheckMail(Dovecot(user)).lines,
            (std::vector<std::string>{"Tester - first", "Tester - second", "Tester - third"}));
  // Another client removes "first": "second" is message 1 on the server now.
  std::string first = servers_.MessageFileWith(user, "Subject: first");
  ASSERT_FALSE(first.empty());
  std::filesystem::remove(first);
  std::string text;
  ASSERT_EQ(library_.GetMail(Dovecot(user), 2, text), 1);
  EXPECT_NE(text.find("Body second"), std::string::npos) << text;
  ASSERT_EQ(library_.DeleteMail(Dovecot(user), 2), 1);
  EXPECT_TRUE(servers_.MessageFileWith(user, "Subject: second").empty());
  EXPECT_FALSE(servers_.MessageFileWith(user, "Subject: third").empty());
  // Only "third" is left; it is message 1 on the server.
  EXPECT_EQ(servers_.MessageFiles(user).size(), 1u);
  // The docklet took line 2 out of its list; its line 2 is "third" now, and still there.
  ASSERT_EQ(library_.GetMail(Dovecot(user), 2, text), 1);
  EXPECT_NE(text.find("Body third"), std::string::npos) << text;
  // A message someone else deleted is not replaced by another one.
  std::filesystem::remove(servers_.MessageFileWith(user, "Subject: third"));
  servers_.Deliver(user, test_servers::SimpleMessage("Tester <t@example.org>", "fourth", "Body fourth\r\n"));
  EXPECT_EQ(library_.DeleteMail(Dovecot(user), 2), 0);
  EXPECT_FALSE(servers_.MessageFileWith(user, "Subject: fourth").empty());
}

TEST_F(PostwrenFunc, CheckMailIdsGivesTheLinesOfCheckMailWithAnIdentityEach) {
  for (const Account& account : {Dovecot("ann"), DovecotImplicitTls("ann"), DovecotApop("ann"), Fault("no-uidl")}) {
    SCOPED_TRACE(account.host + ":" + std::to_string(account.port));
    MailLibrary::CheckIds result = library_.CheckMailIds(account);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.lines, kPlainLines);
    ASSERT_EQ(result.ids.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_FALSE(result.ids[i].empty());
      EXPECT_LE(result.ids[i].size(), static_cast<std::size_t>(mail_library_api::kMaxIdLength));
      // Compares each identity with those before it, so all three pairs are covered; two equal
      // ones could open or delete the wrong message.
      for (std::size_t j = 0; j < i; ++j) EXPECT_NE(result.ids[i], result.ids[j]);
    }
    std::string text;
    ASSERT_EQ(library_.GetMailById(account, result.ids[1], text), 1) << text;
    EXPECT_NE(text.find("The numbers are in."), std::string::npos) << text;
  }
  // Room for one identity only: the lines after it get none.
  MailLibrary::CheckIds full = library_.CheckMailIds(Dovecot("ann"));
  // One byte short of room for two: with identities of 20 characters each, both need 42 bytes with
  // their NULs and get 41. The second must then be dropped whole, because a shortened identity
  // would name no message or another one.
  MailLibrary::CheckIds cramped =
      library_.CheckMailIds(Dovecot("ann"), static_cast<int>(full.ids[0].size() + full.ids[1].size() + 1));
  EXPECT_EQ(cramped.ids, (std::vector<std::string>{full.ids[0], "", ""}));
  // A failed check fills in no identity.
  Account wrong = Dovecot("ann");
  wrong.password = "not it";
  MailLibrary::CheckIds failed = library_.CheckMailIds(wrong);
  EXPECT_EQ(failed.count, -1);
  EXPECT_EQ(failed.lines, std::vector<std::string>{"login rejected"});
  // The buffer starts out full of guard bytes, so an empty string here means that the library
  // wrote a NUL and did not leave the buffer untouched.
  EXPECT_EQ(failed.ids, std::vector<std::string>{""});
}

TEST_F(PostwrenFunc, ByIdentityTheChosenMessageOrNothingAfterAnotherClientDeleted) {
  const std::string user = "scratch1";
  servers_.ClearMailbox(user);
  for (const char* subject : {"first", "second", "third", "fourth"}) {
    servers_.Deliver(
        user, test_servers::SimpleMessage("Tester <t@example.org>", subject, std::string("Body ") + subject + "\r\n"));
  }
  // These identities are kept for the rest of the test, while the numbers of the messages change
  // under them.
  MailLibrary::CheckIds shown = library_.CheckMailIds(Dovecot(user));
  ASSERT_EQ(shown.lines,
            (std::vector<std::string>{"Tester - first", "Tester - second", "Tester - third", "Tester - fourth"}));
  // Another mail client deletes "first" and "second"; another docklet instance checks meanwhile.
  std::filesystem::remove(servers_.MessageFileWith(user, "Subject: first"));
  std::filesystem::remove(servers_.MessageFileWith(user, "Subject: second"));
  ASSERT_EQ(library_.CheckMail(Dovecot(user)).count, 2);

  std::string text;
  // Index 2 is "third", which was message 3 when it was listed and is message 1 now.
  ASSERT_EQ(library_.GetMailById(Dovecot(user), shown.ids[2], text), 1) << text;
  EXPECT_NE(text.find("Body third"), std::string::npos) << text;
  std::string reason;
  ASSERT_EQ(library_.DeleteMailById(Dovecot(user), shown.ids[2], reason), 1) << reason;
  EXPECT_TRUE(servers_.MessageFileWith(user, "Subject: third").empty());
  EXPECT_FALSE(servers_.MessageFileWith(user, "Subject: fourth").empty());
  EXPECT_EQ(servers_.MessageFiles(user).size(), 1u);

  // Gone, or never handed out: nothing is deleted and the reason says why.
  EXPECT_EQ(library_.DeleteMailById(Dovecot(user), shown.ids[0], reason), 0);
  EXPECT_EQ(reason, "message no longer on server");
  EXPECT_EQ(library_.GetMailById(Dovecot(user), shown.ids[1], text), 0);
  // GetMailById puts the reason into the text buffer, having no other place for it.
  EXPECT_EQ(text, "message no longer on server");
  // An identity that names nothing is an error, -1, unlike the 0 for a message that was there
  // once.
  EXPECT_EQ(library_.DeleteMailById(Dovecot(user), "", reason), -1);
  EXPECT_EQ(reason, "message not identified");
  Account wrong = Dovecot(user);
  wrong.password = "not it";
  // The identity of "fourth" is still good, so the login alone decides; the last line checks that
  // the message survived.
  EXPECT_EQ(library_.DeleteMailById(wrong, shown.ids[3], reason), -1);
  EXPECT_EQ(reason, "login rejected");
  EXPECT_EQ(servers_.MessageFiles(user).size(), 1u);
}

TEST_F(PostwrenFunc, CallsFromSeveralThreadsAtOnce) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    // `t` is copied because the loop goes on changing it while the threads run; the other locals
    // are shared by reference and outlive the threads thanks to the joins below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        if (t % 2 == 0) {
          // Threads 0 and 4 check over STLS and thread 2 over implicit TLS, while threads 1, 3 and
          // 5 read messages 1 to 3 in turn. Nobody deletes, so the expected results stay the same
          // throughout.
          MailLibrary::Check result = library_.CheckMail(t % 4 == 0 ? Dovecot("ann") : DovecotImplicitTls("ann"));
          if (result.count != 3 || result.lines != kPlainLines) ++failures;
        } else {
          std::string text;
          if (library_.GetMail(Dovecot("ann"), 1 + round, text) != 1 || text.empty()) ++failures;
        }
      }
    });
  }
  // All threads must be done before the counter is read.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(PostwrenFunc, StaysLoadedWithItsMemoryWhenTheDockletLetsGo) {
  // Fills the library's memory with the lines that the last expectation looks for.
  ASSERT_EQ(library_.CheckMail(DovecotApop("large")).count, servers_.Port("large_count"));
  // As many FreeLibrary calls as there were loads, and more: the module stays.
  HMODULE extra = LoadLibraryA(MAIL_LIBRARY_PATH);
  ASSERT_NE(extra, nullptr);
  // Three releases against two loads, the fixture's and the one above; an ordinary module would be
  // unloaded by now.
  FreeLibrary(extra);
  FreeLibrary(extra);
  FreeLibrary(extra);
  // Finds the module without loading it again, and at the same address.
  EXPECT_EQ(GetModuleHandleA(MAIL_LIBRARY_PATH), extra);
  MailLibrary again;
  ASSERT_TRUE(again.Loaded());
  std::size_t logBefore = SettledLog("dovecot_apop_log", "large").size();
  // Goes through the second set of function pointers, as a docklet started again would.
  EXPECT_EQ(again.CheckMail(DovecotApop("large")).count, servers_.Port("large_count"));
  std::string log = SettledLog("dovecot_apop_log", "large").substr(logBefore);
  std::size_t end = log.find("pop3(large)");
  ASSERT_NE(end, std::string::npos) << log;
  // No TOP command in this session: the lines kept from the first check survived the releases.
  EXPECT_NE(log.find(" top=0/0,", end), std::string::npos) << "the remembered lines were lost\n" << log;
}

// Runs on its own (about 30 s): the Winsock read timeout ends a server that never answers.
TEST_F(PostwrenFunc, StallTimesOut) { EXPECT_EQ(library_.Failure(Fault("stall-greeting")), "timed out"); }

}  // namespace
