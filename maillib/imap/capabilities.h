// What an IMAP server says it can do (its CAPABILITY list), as far as the library cares.
#pragma once

#include <string_view>

namespace imap {

struct Capabilities {
  bool known = false;  // a list has been seen
  bool imap4rev2 = false;
  bool startTls = false;
  bool loginDisabled = false;
  bool authPlain = false;
  bool saslIr = false;  // AUTHENTICATE may carry the initial response
  bool move = false;
  bool uidPlus = false;  // UID EXPUNGE
  bool specialUse = false;
  bool listExtended = false;
  bool idle = false;  // IDLE: the server tells of changes as they happen
  // UID EXPUNGE of one message: UIDPLUS, or part of IMAP4rev2.
  bool UidExpunge() const { return uidPlus || imap4rev2; }
  bool UidMove() const { return move || imap4rev2; }
};

// The capabilities a list of words ("IMAP4rev1 STARTTLS AUTH=PLAIN ...") names.
Capabilities ParseCapabilities(std::string_view words);

}  // namespace imap
