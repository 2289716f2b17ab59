/*
 * Turns single reply lines into values without touching the connection, so the same code serves
 * listings and status lines. Parsing works on views that are trimmed and cut token by token from
 * the front; text is copied only when it is stored in a result. Keywords are compared in upper
 * case, while UIDLs, timestamps and status text keep the server's spelling. The bool parsers
 * report an unacceptable line by returning false, and their outputs count only after true.
 */
#include "reply_parsing.h"

#include <cctype>

namespace pop3 {
namespace {

// Only `text` is folded, so `prefix` has to be given in upper case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string Upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Takes the token off the front of `text`, so repeated calls walk along the line; an empty token
// means that nothing is left.
std::string_view NextToken(std::string_view& text) {
  text = TrimSpaces(text);
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  std::string_view token = text.substr(0, end);
  text.remove_prefix(end);
  return token;
}

bool ParseNumber(std::string_view token, std::uint32_t most, std::uint32_t& value) {
  // Ten digits cannot overflow the 64-bit sum, so the range check after the loop sees the true
  // value. Signs fail the digit test, and `value` is written only on success.
  if (token.empty() || token.size() > 10) return false;
  std::uint64_t result = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (result > most) return false;
  value = static_cast<std::uint32_t>(result);
  return true;
}

bool Mentions(const std::string& upperText, const char* word) { return upperText.find(word) != std::string::npos; }

}  // namespace

// "-ERR [in-use] try later" gives ok false, code "IN-USE" and text "try later".
bool ParseStatusLine(std::string_view line, StatusLine& status) {
  std::string_view rest;
  if (StartsWithNoCase(line, "+OK")) {
    status.ok = true;
    rest = line.substr(3);
  } else if (StartsWithNoCase(line, "-ERR")) {
    status.ok = false;
    rest = line.substr(4);
  } else {
    return false;
  }
  // "+OKAY" is not a status line; "+OK" alone or followed by a space is.
  if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return false;
  rest = TrimSpaces(rest);
  status.code.clear();
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close = rest.find(']');
    // Without a closing bracket there is no code, and the bracket stays part of the text.
    if (close != std::string_view::npos) {
      status.code = Upper(rest.substr(1, close - 1));
      rest = TrimSpaces(rest.substr(close + 1));
    }
  }
  status.text.assign(rest.data(), rest.size());
  return true;
}

// Codes match whole or up to a slash: "SYS/TEMP/X" counts as SYS/TEMP, "SYS/TEMPX" does not.
// Whatever is not recognised ends as kLoginRejected.
Failure LoginFailure(const StatusLine& status) {
  const std::string& code = status.code;
  if (code == "IN-USE") return Failure::kMailboxInUse;
  if (code == "LOGIN-DELAY") return Failure::kLoginDelay;
  if (code == "SYS/TEMP" || code.rfind("SYS/TEMP/", 0) == 0) return Failure::kServerBusy;
  if (code == "SYS/PERM" || code.rfind("SYS/PERM/", 0) == 0) return Failure::kServerError;
  if (code == "AUTH" || code.rfind("AUTH/", 0) == 0) return Failure::kLoginRejected;
  // Servers without response codes often still say that the mailbox is locked.
  if (code.empty()) {
    std::string text = Upper(status.text);
    if (Mentions(text, "LOCK") || Mentions(text, "IN USE") || Mentions(text, "IN-USE")) {
      return Failure::kMailboxInUse;
    }
  }
  return Failure::kLoginRejected;
}

// Flags are only ever set here, so the caller starts from a fresh Capabilities, and `known` is the
// caller's to set. Unknown names are ignored.
void AddCapabilityLine(std::string_view line, Capabilities& capabilities) {
  std::string_view rest = line;
  std::string name = Upper(NextToken(rest));
  if (name == "STLS")
    capabilities.stls = true;
  else if (name == "TOP")
    capabilities.top = true;
  else if (name == "UIDL")
    capabilities.uidl = true;
  else if (name == "PIPELINING")
    capabilities.pipelining = true;
  else if (name == "USER")
    capabilities.user = true;
  else if (name == "SASL") {
    // The mechanisms follow on the same line: "SASL LOGIN PLAIN" sets saslPlain on the second
    // token.
    for (std::string_view mechanism = NextToken(rest); !mechanism.empty(); mechanism = NextToken(rest)) {
      if (Upper(mechanism) == "PLAIN") capabilities.saslPlain = true;
    }
  }
}

std::string ApopTimestamp(std::string_view greetingText) {
  std::size_t open = greetingText.find('<');
  if (open == std::string_view::npos) return {};
  std::size_t close = greetingText.find('>', open);
  if (close == std::string_view::npos) return {};
  // The angle brackets stay in, because the APOP digest is computed over them too.
  std::string_view stamp = greetingText.substr(open, close - open + 1);
  if (stamp.find('@') == std::string_view::npos) return {};
  // A space, control character or non-ASCII byte inside the brackets means this is no timestamp,
  // and login then goes on without APOP.
  for (char c : stamp) {
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) return {};
  }
  return std::string(stamp);
}

// Only the first number is read: "5 1200" gives 5. Zero is valid, an empty mailbox.
bool ParseStatCount(std::string_view statText, std::uint32_t& count) {
  std::string_view rest = statText;
  return ParseNumber(NextToken(rest), kMostMessages, count);
}

bool ParseUidlLine(std::string_view line, std::uint32_t& number, std::string& uid) {
  std::string_view rest = line;
  // Message numbers start at 1; refusing 0 lets callers index with number - 1. `number` may
  // already be changed when this returns false.
  if (!ParseNumber(NextToken(rest), kMostMessages, number) || number == 0) return false;
  std::string_view token = NextToken(rest);
  if (token.empty() || token.size() > 512) return false;
  uid.assign(token.data(), token.size());
  return true;
}

}  // namespace pop3
