/*
 * Keeps a ledger of message subjects by account index and holds it against the mail files on the
 * server. Fill starts the ledger, each delivery adds a subject to present_, and NoteDeleted moves
 * one from present_ to deleted_. The run reads ExpectedCount after its checks, while Verify reads
 * the server's files once the docklet is gone. Fault scenarios have no subjects here, just the
 * message count that Fill noted.
 */
#include "soak_mailboxes.h"

#include <filesystem>

namespace soak {

namespace {

constexpr char kSenderName[] = "Soak Sender";

// Dovecot writes the copy it moves to the trash with bare line feeds.
std::string SubjectOfFile(const std::string& content) {
  // The pattern is 10 characters long with its leading line feed, hence the 10 below. A carriage
  // return left at the end is cut, so a file with CRLF and its copy with bare line feeds give the
  // same subject.
  const std::size_t start = content.find("\nSubject: ");
  if (start == std::string::npos) return {};
  const std::size_t from = start + 10;
  std::string subject = content.substr(from, content.find('\n', from) - from);
  if (!subject.empty() && subject.back() == '\r') subject.pop_back();
  return subject;
}

std::string Listed(const std::set<std::string>& subjects) {
  std::string text;
  for (const std::string& subject : subjects) text += (text.empty() ? "" : ", ") + subject;
  return text;
}

// Verify calls this both ways round: present without inbox is what got lost, inbox without present
// is what should not be there.
std::set<std::string> Without(const std::set<std::string>& all, const std::set<std::string>& taken) {
  std::set<std::string> rest;
  for (const std::string& s : all)
    if (!taken.count(s)) rest.insert(s);
  return rest;
}

}  // namespace

// Adds to present_ and delivered_ without emptying them, so it belongs once at the start. Verify
// needs it to have run, because at() throws for a fault account whose count was not noted.
void SoakMailboxes::Fill(int count) {
  for (std::size_t i = 0; i < accounts_.size(); ++i) {
    const SoakAccount& account = accounts_[i];
    if (!account.DovecotAccount()) {
      faultCounts_[i] = servers_.FaultMessageCount(account.faultScenario);
      continue;
    }
    servers_.ClearMailbox(account.dovecotUser);
    std::filesystem::remove_all(servers_.Maildir(account.dovecotUser) + "/.Trash");
    for (int n = 0; n < count; ++n) Deliver(i);
  }
}

// The number counts deliveries and does not fall on a delete, so a subject is not used again:
// index 0 starts with "Soak 1-001", and after 30 deliveries comes "Soak 1-031", whatever was
// deleted.
std::string SoakMailboxes::Deliver(std::size_t account) {
  char subject[64];
  std::snprintf(subject, sizeof subject, "Soak %zu-%03d", account + 1, ++delivered_[account]);
  servers_.Deliver(
      accounts_[account].dovecotUser,
      test_servers::SimpleMessage(std::string(kSenderName) + " <soak@example.org>", subject, BodyOf(subject) + "\r\n"));
  present_[account].insert(subject);
  return subject;
}

std::string SoakMailboxes::DeliverNew(std::size_t account) { return Deliver(account); }

// Must be called before the next ExpectedCount after a delete: with 30 present, the expected count
// falls to 29.
void SoakMailboxes::NoteDeleted(std::size_t account, const std::string& subject) {
  present_[account].erase(subject);
  deleted_[account].insert(subject);
}

std::string SoakMailboxes::SubjectOfLine(const std::string& line) {
  const std::string prefix = std::string(kSenderName) + " - ";
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

std::string SoakMailboxes::BodyOf(const std::string& subject) { return "Body of " + subject + "."; }

int SoakMailboxes::ExpectedCount(std::size_t account) const {
  auto found = present_.find(account);
  return found == present_.end() ? 0 : static_cast<int>(found->second.size());
}

int SoakMailboxes::Deleted() const {
  int count = 0;
  for (const auto& [account, subjects] : deleted_) count += static_cast<int>(subjects.size());
  return count;
}

std::set<std::string> SoakMailboxes::SubjectsIn(const std::string& user, const std::string& folder) const {
  std::set<std::string> subjects;
  for (const std::string& file : servers_.MessageFiles(user, folder)) {
    const std::string subject = SubjectOfFile(test_servers::Servers::ReadFile(file));
    // The set would swallow a second copy, so it goes in as, say, "Soak 1-004 (twice)", which no
    // delivery is called, and Verify reports it as extra.
    if (!subjects.insert(subject).second) subjects.insert(subject + " (twice)");
  }
  return subjects;
}

void SoakMailboxes::Verify(SoakErrors& errors) const {
  for (std::size_t i = 0; i < accounts_.size(); ++i) {
    const SoakAccount& account = accounts_[i];
    if (!account.DovecotAccount()) {
      const std::size_t now = servers_.FaultMessageCount(account.faultScenario);
      if (now != faultCounts_.at(i))
        errors.Add("mailbox", account.name + " serves " + std::to_string(now) + " messages, not " +
                                  std::to_string(faultCounts_.at(i)));
      const std::string trash = servers_.Path("fault_mail") + "/" + account.faultScenario + ".Trash";
      // is_empty throws for a path that does not exist, so exists is asked first.
      if (std::filesystem::exists(trash) && !std::filesystem::is_empty(trash))
        errors.Add("mailbox", account.name + " has messages in its trash");
      continue;
    }
    // The references below bind to this set when an account has no entry, so it must live as long
    // as they do.
    const std::set<std::string> none;
    const auto& present = present_.count(i) ? present_.at(i) : none;
    const auto& deleted = deleted_.count(i) ? deleted_.at(i) : none;
    const std::set<std::string> inbox = SubjectsIn(account.dovecotUser, "");
    const std::set<std::string> missing = Without(present, inbox), extra = Without(inbox, present);
    if (!missing.empty()) errors.Add("mailbox", account.name + " lost " + Listed(missing));
    if (!extra.empty()) errors.Add("mailbox", account.name + " still holds " + Listed(extra));
    // IMAP moves a deleted message to the trash mailbox; POP3 removes it.
    const std::set<std::string> trash = account.imap ? SubjectsIn(account.dovecotUser, ".Trash") : none;
    // For POP3 both sides are the empty set, so only IMAP accounts can fail here.
    if (trash != (account.imap ? deleted : none))
      errors.Add("mailbox", account.name + " trash holds [" + Listed(trash) + "], not [" +
                                Listed(account.imap ? deleted : none) + "]");
  }
}

}  // namespace soak
