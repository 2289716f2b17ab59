// The Winsock and Schannel layer of the mail library on its own, under Wine, against the fault
// server: one deadline bounds every wait of a call, however the server trickles.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "mail_client.h"
#include "test_revocation_server.h"
#include "test_servers.h"
#include "win_resources.h"
#include "windows_connector.h"
#include "winsock_startup.h"

namespace {

using pop3::Failure;

int ThreadsOfThisProcess() {
  win::UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return -1;
  int threads = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
  }
  return threads;
}

TEST(Transport, OneDeadlineBoundsEveryWaitOfTheCall) {
  maillib::WinsockStartup winsock;
  ASSERT_TRUE(winsock.Started());
  test_servers::Servers servers;
  // The server sends a byte every 2 s, far within the 30 s per read, for 90 s; the call has 3 s.
  for (const char* scenario : {"tls-drip-handshake", "tls-drip-record"}) {
    SCOPED_TRACE(scenario);
    maillib::WindowsConnector connector;
    pop3::AccountMemory memory;
    pop3::MailClient client(connector, memory, std::chrono::seconds(3));
    const pop3::Account account{servers.FaultHost(scenario), servers.Get("fault_user"), servers.Get("fault_password"),
                                servers.FaultPort(scenario)};
    const auto start = std::chrono::steady_clock::now();
    pop3::CheckResult result;
    EXPECT_EQ(client.Check(account, 32000, result), Failure::kTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the server's pace decided";
    EXPECT_NE(servers.FaultLog(scenario).find(" drip"), std::string::npos) << "the server never dripped";
  }
}

TEST(Transport, ARevocationServerThatNeverAnswersWaitsNoLongerThanTheCall) {
  maillib::WinsockStartup winsock;
  ASSERT_TRUE(winsock.Started());
  test_servers::Servers servers;
  maillib::WindowsConnector connector;
  pop3::AccountMemory memory;
  pop3::MailClient client(connector, memory, std::chrono::seconds(4));
  const pop3::Account account{servers.FaultHost("tls-crl-stall"), servers.Get("fault_user"),
                              servers.Get("fault_password"), servers.FaultPort("tls-crl-stall")};
  const auto start = std::chrono::steady_clock::now();
  pop3::CheckResult result;
  EXPECT_EQ(client.Check(account, 32000, result), Failure::kTimedOut);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(12)) << "the revocation server's silence decided";
  EXPECT_NE(test_servers::Servers::ReadFile(servers.Path("fault_logs") + "/crl.log").find("GET /stall.crl"),
            std::string::npos);
  std::printf("a CRL request that is never answered: the call ended after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// Minute checks against a revocation server that takes the request and never answers: the thread
// left waiting for it by the first check is the only one; later checks find it and count the status
// as unknown.
TEST(Transport, ARevocationServerThatNeverAnswersHoldsOneThreadWhateverTheChecks) {
  maillib::WinsockStartup winsock;
  ASSERT_TRUE(winsock.Started());
  test_servers::Servers servers;
  maillib_test::TestRevocationServer silent(servers.Port("silent_crl_port"), "");
  ASSERT_TRUE(silent.Listening());
  const pop3::Account account{servers.FaultHost("tls-crl-silent"), servers.Get("fault_user"),
                              servers.Get("fault_password"), servers.FaultPort("tls-crl-silent")};
  maillib::WindowsConnector connector;
  pop3::AccountMemory memory;
  std::vector<int> threads;
  std::vector<Failure> results;
  for (int check = 0; check < 6; ++check) {
    pop3::MailClient client(connector, memory, std::chrono::seconds(3));
    pop3::CheckResult result;
    results.push_back(client.Check(account, 32000, result));
    threads.push_back(ThreadsOfThisProcess());
  }
  EXPECT_EQ(results[0], Failure::kTimedOut) << "the first check waits for the revocation server";
  for (std::size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i], Failure::kNone) << "check " << i << ": the status is unknown while a thread still waits";
    EXPECT_LE(threads[i], threads[0]) << "check " << i << " left a thread behind";
  }
  EXPECT_EQ(silent.Connections(), 1) << "the revocation server was asked again while a thread still waited";
  std::printf("threads after each check:");
  for (int count : threads) std::printf(" %d", count);
  std::printf("\n");
}

// Connections share their credentials, so a later one may resume the session; the certificate and
// the name are checked on every connection all the same (a resumed session brings the certificate
// the first one was refused for).
TEST(Transport, EveryConnectionChecksTheCertificateResumedOrNot) {
  maillib::WinsockStartup winsock;
  ASSERT_TRUE(winsock.Started());
  test_servers::Servers servers;
  struct Case {
    const char* scenario;
    Failure expected;
  };
  for (const Case& c : {Case{"tls-good", Failure::kNone}, Case{"tls-wrongname", Failure::kCertificateWrongName},
                        Case{"tls-untrusted", Failure::kCertificateUntrusted}}) {
    SCOPED_TRACE(c.scenario);
    const pop3::Account account{servers.FaultHost(c.scenario), servers.Get("fault_user"), servers.Get("fault_password"),
                                servers.FaultPort(c.scenario)};
    const std::size_t logBefore = servers.FaultLog(c.scenario).size();
    for (int connection = 0; connection < 2; ++connection) {
      maillib::WindowsConnector connector;
      pop3::AccountMemory memory;
      pop3::MailClient client(connector, memory, std::chrono::seconds(20));
      pop3::CheckResult result;
      EXPECT_EQ(client.Check(account, 32000, result), c.expected) << "connection " << connection;
    }
    const std::string log = servers.FaultLog(c.scenario).substr(logBefore);
    if (c.expected != Failure::kNone) {
      EXPECT_EQ(log.find("C USER"), std::string::npos) << log;
    }
    std::printf("%s: %s\n", c.scenario,
                log.find(" resumed ") != std::string::npos ? "the second session was resumed" : "no session resumed");
  }
}

TEST(Transport, NamesAreResolvedWithinTheDeadline) {
  maillib::WinsockStartup winsock;
  ASSERT_TRUE(winsock.Started());
  test_servers::Servers servers;
  struct Case {
    const char* host;
    Failure expected;
  };
  // A name goes through the resolver (on a thread of its own); a numeric address does not need it.
  for (const Case& c : {Case{"localhost", Failure::kNone}, Case{"no-such-host.invalid", Failure::kUnreachable},
                        Case{"127.0.0.1", Failure::kNone}}) {
    SCOPED_TRACE(c.host);
    maillib::WindowsConnector connector;
    pop3::AccountMemory memory;
    pop3::MailClient client(connector, memory, std::chrono::seconds(60));
    const pop3::Account account{c.host, servers.Get("fault_user"), servers.Get("fault_password"),
                                servers.FaultPort("plain")};
    pop3::CheckResult result;
    EXPECT_EQ(client.Check(account, 32000, result), c.expected);
  }
}

}  // namespace
