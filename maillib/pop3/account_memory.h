// What the library remembers about each account for the life of the process: the display line of
// every message seen (by UIDL), so an unchanged mailbox costs no header downloads, and which message
// each line of the last check stood for, so GetMail and DeleteMail act on the message the user saw.
// Shared by all threads; every member takes the lock.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace pop3 {

struct AccountKey {
  std::string host;  // lower case
  std::string user;
  int port = 0;
  bool operator<(const AccountKey& other) const {
    return std::tie(host, user, port) < std::tie(other.host, other.user, other.port);
  }
};
AccountKey MakeAccountKey(const std::string& host, const std::string& user, int port);

// Names one message across sessions, where message numbers change.
struct MessageIdentity {
  // kUidDigest: the MD5 of a UIDL too long or odd to hand out as it is (only callers' texts name it).
  enum class Kind { kNone, kUid, kUidDigest, kHeaderDigest };
  Kind kind = Kind::kNone;
  std::string value;
  bool operator==(const MessageIdentity& other) const { return kind == other.kind && value == other.value; }
};

using LinesByUid = std::unordered_map<std::string, std::string>;

class AccountMemory {
 public:
  LinesByUid RememberedLines(const AccountKey& key) const;
  // Adds display lines learned before a check could finish (so a retried check need not fetch them).
  void AddLines(const AccountKey& key, const LinesByUid& lines);
  // The outcome of a finished check: the identity of each message in order, and the lines of the
  // messages still there (lines of messages gone are forgotten).
  void RecordCheck(const AccountKey& key, std::vector<MessageIdentity> listed, LinesByUid lines);
  // The identity of message `number` (from 1) in the last check's order; false when unknown.
  bool ListedIdentity(const AccountKey& key, std::uint32_t number, MessageIdentity& identity) const;
  // After a delete: the lines after `number` move up by one, as they do in the caller's list.
  void ForgetListed(const AccountKey& key, std::uint32_t number, const MessageIdentity& identity);

 private:
  struct Entry {
    LinesByUid lines;
    std::vector<MessageIdentity> listed;
  };
  mutable std::mutex mutex_;
  std::map<AccountKey, Entry> entries_;
};

}  // namespace pop3
