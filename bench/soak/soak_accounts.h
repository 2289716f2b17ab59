// The ten accounts of the soak run: five on Dovecot (POP3 and IMAP, with and without TLS), whose
// mailboxes the run fills, reads and deletes from, and five on fault-server scenarios that stall,
// refuse, drop and send garbage, whose mailboxes are only read.
#pragma once
#include <string>
#include <vector>

#include "settings_section.h"
#include "test_servers.h"

namespace soak {

struct SoakAccount {
  std::string name;  // as the docklet shows it; no ", " or ")" (the failure label lists names)
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  bool imap = false;
  std::string dovecotUser;    // the Dovecot mailbox, or "" for a fault scenario
  std::string faultScenario;  // the fault server's scenario, or "" for Dovecot
  bool checkFails = false;    // every check of it fails, by the scenario's design
  bool DovecotAccount() const { return !dovecotUser.empty(); }
};

std::vector<SoakAccount> TenAccounts(const test_servers::Servers& servers);

// The docklet's settings for the accounts, with the new-mail actions as a user has them on.
SettingsValues SoakSettings(const std::vector<SoakAccount>& accounts, const std::string& soundFile);

}  // namespace soak
