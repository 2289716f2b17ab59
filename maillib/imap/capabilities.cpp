/*
 * Splits the list at single spaces and sets a flag for each word it recognises, ignoring case and
 * skipping unknown words; even an empty list comes back as known.
 */
#include "capabilities.h"

#include <cctype>
#include <string>

namespace imap {

Capabilities ParseCapabilities(std::string_view words) {
  Capabilities capabilities;
  capabilities.known = true;
  while (!words.empty()) {
    std::size_t space = words.find(' ');
    std::string word(words.substr(0, space));
    // The last word has no space after it: npos + 1 would wrap to 0 and the loop would read that
    // word forever.
    words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word == "IMAP4REV2") capabilities.imap4rev2 = true;
    if (word == "STARTTLS") capabilities.startTls = true;
    if (word == "LOGINDISABLED") capabilities.loginDisabled = true;
    if (word == "AUTH=PLAIN") capabilities.authPlain = true;
    if (word == "SASL-IR") capabilities.saslIr = true;
    if (word == "MOVE") capabilities.move = true;
    if (word == "UIDPLUS") capabilities.uidPlus = true;
    if (word == "SPECIAL-USE") capabilities.specialUse = true;
    if (word == "LIST-EXTENDED") capabilities.listExtended = true;
    if (word == "IDLE") capabilities.idle = true;
  }
  return capabilities;
}

}  // namespace imap
