/*
 * Builds the ten accounts of a soak run and the settings values that describe them. Five use
 * Dovecot and five use scenarios of a fault server, with POP3 and IMAP in both groups; hosts,
 * passwords and most ports are looked up in the test servers' values. TenAccounts makes the list
 * and SoakSettings turns it into numbered keys, so an account's number follows from its place in
 * the list.
 */
#include "soak_accounts.h"

namespace soak {

namespace {

// The host is taken as given: the imap flag is only recorded, so a caller that wants the imap
// scheme prefix puts it into the host itself.
SoakAccount Dovecot(const test_servers::Servers& servers, const char* name, std::string host, int port,
                    const char* user, bool imap) {
  SoakAccount account;
  account.name = name;
  account.host = std::move(host);
  account.port = port;
  account.user = user;
  account.password = servers.Get("scratch_password");
  account.imap = imap;
  account.dovecotUser = user;
  return account;
}

// The scenario name selects both host and port and is kept in the account. Here the imap flag does
// add the scheme prefix, and dovecotUser keeps its default.
SoakAccount Fault(const test_servers::Servers& servers, const char* name, const char* scenario, bool imap,
                  bool checkFails) {
  SoakAccount account;
  account.name = name;
  account.host = (imap ? "imap://" : "") + servers.FaultHost(scenario);
  account.port = servers.FaultPort(scenario);
  account.user = servers.Get("fault_user");
  account.password = servers.Get("fault_password");
  account.imap = imap;
  account.faultScenario = scenario;
  account.checkFails = checkFails;
  return account;
}

}  // namespace

std::vector<SoakAccount> TenAccounts(const test_servers::Servers& servers) {
  const std::string local = servers.Get("dovecot_host"), tls = servers.Get("dovecot_tls_host");
  return {
      Dovecot(servers, "POP3 STLS", local, servers.Port("dovecot_port"), "scratch1", false),
      Dovecot(servers, "POP3 TLS", tls, 995, "scratch2", false),
      Dovecot(servers, "POP3 APOP", local, servers.Port("dovecot_apop_port"), "scratch3", false),
      Dovecot(servers, "IMAP STARTTLS", "imap://" + local, servers.Port("dovecot_imap_port"), "imap1", true),
      Dovecot(servers, "IMAP TLS", tls, 993, "imap2", true),
      // A stall that ends: half the UIDL answer, then a pause, then the rest.
      Fault(servers, "Slow POP3", "pause-in-uidl", false, false),
      Fault(servers, "Refusing IMAP", "imap-login-unavailable", true, true),
      Fault(servers, "Dropping POP3", "drop-in-top", false, true),
      Fault(servers, "Dropping IMAP", "imap-bye-in-fetch", true, true),
      Fault(servers, "Garbage POP3", "stat-garbage", false, true),
  };
}

SettingsValues SoakSettings(const std::vector<SoakAccount>& accounts, const std::string& soundFile) {
  SettingsValues values = {{"AccountsCount", std::to_string(accounts.size())},
                           {"Animation", "1"},
                           {"Attention", "1"},
                           {"Sound", "1"},
                           {"Soundfile", soundFile},
                           {"Emailviewer", "1"}};
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const SoakAccount& a = accounts[i];
    // Account numbers start at 1, so ten accounts get 1 to 10, in step with AccountsCount.
    for (auto& kv : AccountKeys(static_cast<int>(i) + 1, a.name, a.host, a.port, a.user, a.password))
      values.push_back(kv);
  }
  return values;
}

}  // namespace soak
