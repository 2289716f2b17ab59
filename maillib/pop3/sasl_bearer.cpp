/*
 * Picks a bearer mechanism from what a server advertises, builds the base64 text the client sends,
 * and turns a failure challenge into a verdict. The Add functions gather names into one
 * BearerMechanisms, Choose reads it, and its result selects the form BearerResponse and
 * DummyResponse give. No state is kept between calls, so the caller runs the exchange and keeps
 * its order.
 */
#include "sasl_bearer.h"

#include <cctype>
#include <cstddef>
#include <optional>

#include "base64.h"
#include "json_text.h"

namespace sasl {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // toupper is undefined for negative values, which bytes from 0x80 up are where char is signed;
    // hence the casts.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

template <typename Each>
void ForEachWord(std::string_view words, Each each) {
  std::size_t at = 0;
  while (at < words.size()) {
    while (at < words.size() && (words[at] == ' ' || words[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < words.size() && words[end] != ' ' && words[end] != '\t') ++end;
    // Blanks at the end leave `end` equal to `at`, so no empty word is reported.
    if (end > at) each(words.substr(at, end - at));
    at = end;
  }
}

}  // namespace

// Flags are only set, never cleared, so the names of several lines add up.
void AddMechanism(std::string_view name, BearerMechanisms& mechanisms) {
  if (SameName(name, "OAUTHBEARER")) mechanisms.oauthBearer = true;
  if (SameName(name, "XOAUTH2")) mechanisms.xoauth2 = true;
}

void AddMechanismList(std::string_view names, BearerMechanisms& mechanisms) {
  ForEachWord(names, [&](std::string_view name) { AddMechanism(name, mechanisms); });
}

void AddImapCapabilities(std::string_view words, BearerMechanisms& mechanisms) {
  ForEachWord(words, [&](std::string_view word) {
    // "AUTH=XOAUTH2" passes on "XOAUTH2"; a bare "AUTH=" is skipped.
    if (word.size() > 5 && SameName(word.substr(0, 5), "AUTH=")) AddMechanism(word.substr(5), mechanisms);
  });
}

BearerMechanism Choose(const BearerMechanisms& mechanisms) {
  if (mechanisms.oauthBearer) return BearerMechanism::kOauthBearer;
  if (mechanisms.xoauth2) return BearerMechanism::kXoauth2;
  return BearerMechanism::kNone;
}

const char* MechanismName(BearerMechanism mechanism) {
  switch (mechanism) {
    case BearerMechanism::kOauthBearer:
      return "OAUTHBEARER";
    case BearerMechanism::kXoauth2:
      return "XOAUTH2";
    case BearerMechanism::kNone:
      break;
  }
  return "";
}

bool TokenFits(std::string_view token) {
  if (token.empty()) return false;
  for (char c : token) {
    // Bytes from 0x80 up fail one test or the other, whether char is signed (negative) or not.
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

// Works on the input one character at a time, so the "=" of an inserted "=2C" is not escaped
// again: "a,b=c" becomes "a=2Cb=3Dc".
std::string EscapeGs2Name(std::string_view user) {
  std::string escaped;
  escaped.reserve(user.size());
  for (char c : user) {
    if (c == ',')
      escaped += "=2C";
    else if (c == '=')
      escaped += "=3D";
    else
      escaped += c;
  }
  return escaped;
}

std::string BearerResponse(BearerMechanism mechanism, std::string_view user, std::string_view token) {
  std::string response;
  if (mechanism == BearerMechanism::kOauthBearer) {
    response = "n,a=" + EscapeGs2Name(user) + ",";
  } else if (mechanism == BearerMechanism::kXoauth2) {
    response = "user=" + std::string(user);
  } else {
    return std::string();
  }
  // The literal is split because a hex escape takes in every hex digit after it: the "a" of "auth"
  // would become part of the character.
  response +=
      "\x01"
      "auth=Bearer ";
  response += token;
  response += "\x01\x01";
  return base64::Encode(response);
}

std::string DummyResponse(BearerMechanism mechanism) {
  return mechanism == BearerMechanism::kOauthBearer ? base64::Encode("\x01") : std::string();
}

// Each early return leaves the verdict at kUnreadable.
FailureChallenge ReadFailureChallenge(std::string_view base64Text) {
  FailureChallenge challenge;
  std::string json;
  if (!base64::Decode(base64Text, json)) return challenge;
  // What else the server puts in is none of the login's business, however deep it nests.
  const std::optional<json_text::Object> object = json_text::Object::Parse(json, json_text::Object::kAnyDepth);
  const json_text::Member* member = object ? object->Find("status") : nullptr;
  if (!member || (member->kind != json_text::Member::Kind::kString && member->kind != json_text::Member::Kind::kNumber))
    return challenge;
  challenge.status = member->text;
  const std::string& status = challenge.status;
  if (status == "invalid_token" || status == "401" || status == "400") {
    challenge.verdict = ChallengeVerdict::kTokenRefused;
  } else if (status == "insufficient_scope" || status == "403") {
    challenge.verdict = ChallengeVerdict::kScopeRefused;
  } else {
    challenge.verdict = ChallengeVerdict::kOther;
  }
  return challenge;
}

bool SaysTokenExpired(std::string_view code, std::string_view text) {
  if (SameName(code, "EXPIRED")) return true;
  constexpr std::string_view kExpired = "EXPIRED";
  // Looks at every offset, so "AccessTokenExpired" matches at 11; a text shorter than the word
  // never enters the loop.
  for (std::size_t at = 0; at + kExpired.size() <= text.size(); ++at) {
    if (SameName(text.substr(at, kExpired.size()), kExpired)) return true;
  }
  return false;
}

void Wipe(std::string& text) {
  // Writes through a volatile pointer are not optimized away, as plain writes to a dying string
  // may be.
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = '\0';
  text.clear();
}

}  // namespace sasl
