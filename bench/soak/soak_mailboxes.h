// What the run's mailboxes must hold: every message delivered to a Dovecot account, less exactly the
// ones the run deleted through the previewer (in the trash mailbox for IMAP, gone for POP3), and the
// fault scenarios' messages untouched. Messages are told apart by their subjects, "Soak <account>-<n>".
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "soak_accounts.h"
#include "soak_errors.h"
#include "test_servers.h"

namespace soak {

class SoakMailboxes {
 public:
  SoakMailboxes(const test_servers::Servers& servers, const std::vector<SoakAccount>& accounts)
      : servers_(servers), accounts_(accounts) {}

  // Empties the Dovecot mailboxes (and their trash) and delivers `count` messages to each; notes how
  // many messages each fault scenario serves.
  void Fill(int count);
  // One more message for Dovecot account `account` (an index into the accounts).
  std::string DeliverNew(std::size_t account);
  void NoteDeleted(std::size_t account, const std::string& subject);

  // The subject a display line shows ("Soak Sender - <subject>"), or "" for another line.
  static std::string SubjectOfLine(const std::string& line);
  // The text the previewer must show for the message with this subject.
  static std::string BodyOf(const std::string& subject);
  // How many messages account `account` must hold now.
  int ExpectedCount(std::size_t account) const;
  int Deleted() const;

  // Compares every mailbox with what it must hold; each difference is an error.
  void Verify(SoakErrors& errors) const;

 private:
  std::set<std::string> SubjectsIn(const std::string& user, const std::string& folder) const;
  std::string Deliver(std::size_t account);

  const test_servers::Servers& servers_;
  const std::vector<SoakAccount>& accounts_;
  std::map<std::size_t, std::set<std::string>> present_, deleted_;
  std::map<std::size_t, int> delivered_;
  std::map<std::size_t, std::size_t> faultCounts_;
};

}  // namespace soak
