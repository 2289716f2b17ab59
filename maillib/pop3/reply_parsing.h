// The server's replies taken apart: status lines with their response codes, CAPA, STAT and UIDL lines.
// Pure functions over text, so that every odd answer a server may give can be tested and fuzzed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "failure.h"

namespace pop3 {

struct StatusLine {
  bool ok = false;
  std::string code;  // the response code in brackets after -ERR/+OK, upper case ("IN-USE", "SYS/TEMP")
  std::string text;  // what follows the indicator (and the code)
};

// False when the line starts with neither +OK nor -ERR.
bool ParseStatusLine(std::string_view line, StatusLine& status);

// What an -ERR to a login command means: a locked mailbox or a busy server is not a wrong password.
Failure LoginFailure(const StatusLine& status);

struct Capabilities {
  bool known = false;  // CAPA answered; otherwise every optional command has to be tried
  bool stls = false;
  bool top = false;
  bool uidl = false;
  bool pipelining = false;
  bool user = false;
  bool saslPlain = false;
};

// Adds one line of a CAPA answer.
void AddCapabilityLine(std::string_view line, Capabilities& capabilities);

// The APOP timestamp of a greeting ("<...@...>"), or empty when there is none.
std::string ApopTimestamp(std::string_view greetingText);

// The number of messages of a +OK answer to STAT ("nn mm"). False for a negative, absurd or
// unreadable count.
constexpr std::uint32_t kMostMessages = 1000000;
bool ParseStatCount(std::string_view statText, std::uint32_t& count);

// One line of a UIDL listing, or the text of "+OK n uid" to UIDL n.
bool ParseUidlLine(std::string_view line, std::uint32_t& number, std::string& uid);

}  // namespace pop3
