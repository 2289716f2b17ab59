#include "sasl_bearer.h"

#include <cctype>
#include <cstddef>

#include "base64.h"

namespace sasl {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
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
    if (end > at) each(words.substr(at, end - at));
    at = end;
  }
}

// Just enough JSON to find one member of an object: values are skipped whatever they are, strings
// are read with their escapes. Iterative, so no input can run the stack out.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The object's member `name` as text when it is a string or a number; false when the text is not
  // one object or the member is missing or of another kind.
  bool FindMember(std::string_view name, std::string& value) {
    bool found = false;
    SkipSpace();
    if (!Take('{')) return false;
    SkipSpace();
    if (Take('}')) return AtEnd();
    for (;;) {
      std::string key;
      SkipSpace();
      if (!ReadString(key)) return false;
      SkipSpace();
      if (!Take(':')) return false;
      SkipSpace();
      if (key == name && !found) {
        if (Peek() == '"') {
          if (!ReadString(value)) return false;
        } else if (Peek() == '-' || std::isdigit(static_cast<unsigned char>(Peek()))) {
          std::size_t start = at_;
          if (!SkipValue()) return false;
          value.assign(text_.substr(start, at_ - start));
        } else {
          return false;
        }
        found = true;
      } else if (!SkipValue()) {
        return false;
      }
      SkipSpace();
      if (Take(',')) continue;
      if (!Take('}')) return false;
      return AtEnd() && found;
    }
  }

 private:
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c || at_ >= text_.size()) return false;
    ++at_;
    return true;
  }
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
      ++at_;
  }
  bool AtEnd() {
    SkipSpace();
    return at_ == text_.size();
  }

  bool ReadString(std::string& out) {
    out.clear();
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      char escaped = text_[at_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (text_.size() - at_ < 4) return false;
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            char h = text_[at_++];
            if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
            code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                         ? h - '0'
                                                         : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10);
          }
          // Statuses are ASCII words; anything else only has to stay unlike them.
          out += code < 0x80 ? static_cast<char>(code) : '?';
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  // One value of any kind, nested ones by counting brackets.
  bool SkipValue() {
    int depth = 0;
    do {
      SkipSpace();
      char c = Peek();
      if (c == '"') {
        std::string ignored;
        if (!ReadString(ignored)) return false;
      } else if (c == '{' || c == '[') {
        ++depth;
        ++at_;
        continue;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return false;
        --depth;
        ++at_;
      } else if (c == ',' || c == ':') {
        if (depth == 0) return false;
        ++at_;
        continue;
      } else {
        std::size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '-' ||
                                      text_[at_] == '+' || text_[at_] == '.'))
          ++at_;
        if (at_ == start) return false;
      }
    } while (depth > 0);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

void AddMechanism(std::string_view name, BearerMechanisms& mechanisms) {
  if (SameName(name, "OAUTHBEARER")) mechanisms.oauthBearer = true;
  if (SameName(name, "XOAUTH2")) mechanisms.xoauth2 = true;
}

void AddMechanismList(std::string_view names, BearerMechanisms& mechanisms) {
  ForEachWord(names, [&](std::string_view name) { AddMechanism(name, mechanisms); });
}

void AddImapCapabilities(std::string_view words, BearerMechanisms& mechanisms) {
  ForEachWord(words, [&](std::string_view word) {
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
    if (c <= 0x20 || c >= 0x7f) return false;
  }
  return true;
}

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

FailureChallenge ReadFailureChallenge(std::string_view base64Text) {
  FailureChallenge challenge;
  std::string json;
  if (!base64::Decode(base64Text, json)) return challenge;
  if (!JsonReader(json).FindMember("status", challenge.status)) {
    challenge.status.clear();
    return challenge;
  }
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
  for (std::size_t at = 0; at + kExpired.size() <= text.size(); ++at) {
    if (SameName(text.substr(at, kExpired.size()), kExpired)) return true;
  }
  return false;
}

void Wipe(std::string& text) {
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = '\0';
  text.clear();
}

}  // namespace sasl
