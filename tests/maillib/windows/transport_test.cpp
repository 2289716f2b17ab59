// The Winsock and Schannel layer of the mail library on its own, under Wine, against the fault
// server: one deadline bounds every wait of a call, however the server trickles.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "mail_client.h"
#include "test_servers.h"
#include "windows_connector.h"
#include "winsock_startup.h"

namespace {

using pop3::Failure;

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
