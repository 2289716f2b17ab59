// What one "* n FETCH (...)" response and the LIST responses say, as far as the library asks for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "response.h"

namespace imap {

struct FetchData {
  std::uint32_t uid = 0;  // 0: not in the response
  bool hasBody = false;   // a BODY[...] item (NIL counts as an empty one)
  std::string body;
  bool hasSize = false;
  std::uint64_t size = 0;  // RFC822.SIZE
  bool hasFlags = false;
  bool deleted = false;  // \Deleted among the flags
  bool seen = false;
};

// False when the response is no FETCH or its items cannot be read.
bool ParseFetch(const Response& response, FetchData& data);

// One "* LIST (attributes) delimiter name" response.
struct ListedMailbox {
  std::string name;
  std::string delimiter;  // empty for NIL
  bool selectable = true;
  bool trash = false;  // the \Trash special use
};
bool ParseList(const Response& response, ListedMailbox& mailbox);

// The mailbox deleted messages go to: the one marked \Trash, else one named Trash (at the top, or
// directly under INBOX). Empty when there is none.
std::string FindTrash(const std::vector<ListedMailbox>& mailboxes);

}  // namespace imap
