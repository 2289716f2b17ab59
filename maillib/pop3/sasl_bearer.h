// SASL with an OAuth 2.0 bearer token, for POP3 and IMAP alike: which mechanism to use, the client's
// response (OAUTHBEARER of RFC 7628, or XOAUTH2), and what a server's failure challenge says. Pure
// functions over text, so that every case can be tested and fuzzed.
#pragma once

#include <string>
#include <string_view>

namespace sasl {

enum class BearerMechanism { kNone, kOauthBearer, kXoauth2 };

// The bearer mechanisms a server advertises.
struct BearerMechanisms {
  bool oauthBearer = false;
  bool xoauth2 = false;
};

// Notes one advertised mechanism name (any case); other mechanisms are left alone.
void AddMechanism(std::string_view name, BearerMechanisms& mechanisms);
// Notes every mechanism of a space-separated list ("PLAIN XOAUTH2 OAUTHBEARER": POP3's SASL line).
void AddMechanismList(std::string_view names, BearerMechanisms& mechanisms);
// Notes every "AUTH=<name>" word of an IMAP capability list.
void AddImapCapabilities(std::string_view words, BearerMechanisms& mechanisms);

// OAUTHBEARER where offered (it is the standard one), else XOAUTH2, else kNone: no other way in.
BearerMechanism Choose(const BearerMechanisms& mechanisms);
const char* MechanismName(BearerMechanism mechanism);

// Whether a token can be carried at all: printable ASCII without spaces (RFC 6750's b64token and
// more), so that it can never end a field of the response or a command line.
bool TokenFits(std::string_view token);

// The user name in the gs2 header: "," as "=2C", "=" as "=3D" (RFC 5801).
std::string EscapeGs2Name(std::string_view user);
// The client's response, base64: OAUTHBEARER "n,a=<user>,^Aauth=Bearer <token>^A^A", XOAUTH2
// "user=<user>^Aauth=Bearer <token>^A^A". `user` goes as it is given (UTF-8).
std::string BearerResponse(BearerMechanism mechanism, std::string_view user, std::string_view token);
// What a client sends to a failure challenge to end the exchange (the server then says no): an empty
// line for XOAUTH2, base64 of one 0x01 byte ("AQ==") for OAUTHBEARER (RFC 7628 3.2.3).
std::string DummyResponse(BearerMechanism mechanism);

// What a failure challenge (base64 of a JSON object, RFC 7628 3.2.2) says.
enum class ChallengeVerdict {
  kUnreadable,    // not base64 of a JSON object with a status
  kTokenRefused,  // invalid_token, or an HTTP-like 400/401: a fresh token may be let in
  kScopeRefused,  // insufficient_scope, or 403: the token does not cover mail
  kOther,         // another status
};
struct FailureChallenge {
  ChallengeVerdict verdict = ChallengeVerdict::kUnreadable;
  std::string status;  // as the server gave it ("invalid_token", "401")
};
FailureChallenge ReadFailureChallenge(std::string_view base64Text);

// Whether a server's words say the token expired ("Session invalidated - AccessTokenExpired", "[EXPIRED]"),
// as servers say it when they end a session whose token ran out.
bool SaysTokenExpired(std::string_view code, std::string_view text);

// Overwrites the text's bytes (a token or a response holding one) before the memory is given back.
void Wipe(std::string& text);
// A text wiped when it goes.
struct WipedText {
  std::string text;
  WipedText() = default;
  WipedText(const WipedText&) = delete;
  WipedText& operator=(const WipedText&) = delete;
  ~WipedText() { Wipe(text); }
};

}  // namespace sasl
