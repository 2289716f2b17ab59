/*
 * Converts message identities to text and back, and tests a UIDL against an identity. A plain UIDL
 * stands for itself, while an irregular one and a header digest become a tag plus 32 hex digits,
 * 37 or 40 characters in all. An irregular UIDL therefore comes back from parsing as kUidDigest,
 * and UidMatches hashes the server's value to recognise it.
 */
#include "identity_text.h"

#include "md5.h"

namespace pop3 {
namespace {

constexpr std::string_view kHeadersTag = "headers ";
constexpr std::string_view kLongUidTag = "uidl ";

// RFC 1939: 1 to 70 characters from 0x21 to 0x7E.
bool PlainUid(std::string_view uid) {
  if (uid.empty() || uid.size() > kMaxIdentityText) return false;
  for (char c : uid) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second.
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

// Accepts lowercase only, because digests are compared as plain text.
bool HexDigest(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string IdentityText(const MessageIdentity& identity) {
  switch (identity.kind) {
    case MessageIdentity::Kind::kUid:
      // A server that breaks the UIDL rules still gets an identity of bounded size.
      if (PlainUid(identity.value)) return identity.value;
      return std::string(kLongUidTag) + Md5Hex(identity.value);
    case MessageIdentity::Kind::kUidDigest:
      return std::string(kLongUidTag) + identity.value;
    case MessageIdentity::Kind::kHeaderDigest:
      return std::string(kHeadersTag) + identity.value;
    case MessageIdentity::Kind::kNone:
      break;
  }
  return std::string();
}

bool ParseIdentityText(std::string_view text, MessageIdentity& identity) {
  for (auto [tag, kind] : {std::pair{kHeadersTag, MessageIdentity::Kind::kHeaderDigest},
                           std::pair{kLongUidTag, MessageIdentity::Kind::kUidDigest}}) {
    if (text.substr(0, tag.size()) != tag) continue;
    // A tag with a malformed digest ends the search, and `identity` is left unchanged.
    if (!HexDigest(text.substr(tag.size()))) return false;
    identity = {kind, std::string(text.substr(tag.size()))};
    return true;
  }
  if (!PlainUid(text)) return false;
  identity = {MessageIdentity::Kind::kUid, std::string(text)};
  return true;
}

bool UidMatches(const MessageIdentity& identity, const std::string& uid) {
  if (identity.kind == MessageIdentity::Kind::kUid) return uid == identity.value;
  // A plain UIDL is never written as a digest, so it cannot match one, whatever it hashes to.
  if (identity.kind == MessageIdentity::Kind::kUidDigest) return !PlainUid(uid) && Md5Hex(uid) == identity.value;
  return false;
}

}  // namespace pop3
