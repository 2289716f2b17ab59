// The settings keys of an account on the shared Dovecot of the test servers. Apart from
// settings_section.h because test_servers.h needs the test_servers target, which not every test
// that writes settings links.
#pragma once
#include <string>

#include "settings_section.h"
#include "test_servers.h"

// The keys of account n (from 1) for Dovecot mailbox `user`, with the scratch users' password.
inline SettingsValues DovecotAccountKeys(const test_servers::Servers& servers, int n, const std::string& name,
                                         const std::string& user) {
  return AccountKeys(n, name, servers.Get("dovecot_host"), servers.Port("dovecot_port"), user,
                     servers.Get("scratch_password"));
}
