/*
 * Keeps, for each account key, the message identities of the last recorded check and a map of
 * display lines by UID. RecordCheck replaces both, AddLines merges lines in, and the other members
 * look up or remove by a number that starts at 1. Each member holds the mutex for its whole body.
 */
#include "account_memory.h"

#include <cctype>

namespace pop3 {

AccountKey MakeAccountKey(const std::string& host, const std::string& user, int port) {
  AccountKey key{host, user, port};
  // Hosts differing only in case share one entry, while the user name stays case-sensitive. The
  // unsigned char cast is needed because tolower is undefined for negative values.
  for (char& c : key.host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

LinesByUid AccountMemory::RememberedLines(const AccountKey& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = entries_.find(key);
  return found == entries_.end() ? LinesByUid{} : found->second.lines;
}

void AccountMemory::AddLines(const AccountKey& key, const LinesByUid& lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& entry = entries_[key];
  for (const auto& [uid, line] : lines) entry.lines[uid] = line;
}

void AccountMemory::RecordCheck(const AccountKey& key, std::vector<MessageIdentity> listed, LinesByUid lines) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry& entry = entries_[key];
  entry.listed = std::move(listed);
  entry.lines = std::move(lines);
}

bool AccountMemory::ListedIdentity(const AccountKey& key, std::uint32_t number, MessageIdentity& identity) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end() || number == 0 || number > found->second.listed.size()) return false;
  // The output is overwritten even when the kind is kNone and the result is false.
  identity = found->second.listed[number - 1];
  return identity.kind != MessageIdentity::Kind::kNone;
}

void AccountMemory::ForgetListed(const AccountKey& key, std::uint32_t number, const MessageIdentity& identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) return;
  std::vector<MessageIdentity>& listed = found->second.listed;
  // A check may have replaced the list meanwhile; then the number means something else.
  if (number == 0 || number > listed.size() || !(listed[number - 1] == identity)) return;
  // With three messages listed, erasing number 2 makes the old number 3 the new number 2.
  listed.erase(listed.begin() + (number - 1));
  if (identity.kind == MessageIdentity::Kind::kUid) found->second.lines.erase(identity.value);
}

}  // namespace pop3
