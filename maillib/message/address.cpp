#include "address.h"

#include <vector>

#include "ascii.h"
#include "encoded_words.h"

namespace mail_message {

namespace {

// The parts of one mailbox as they were read.
struct Mailbox {
  std::vector<std::string> phrase;  // words before "<", quoted strings unquoted
  std::string angleAddress;         // what stood between "<" and ">"
  bool hasAngle = false;
  std::string comment;    // the first comment
  std::string groupName;  // the phrase before ':' of a group
};

bool IsSpecial(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == ',' || c == ':' || c == ';' || c == '"';
}

// Reads a quoted string starting after its opening quote; returns the position after the closing one.
std::size_t ReadQuoted(std::string_view text, std::size_t pos, std::string& out) {
  while (pos < text.size() && text[pos] != '"') {
    if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
    out += text[pos++];
  }
  return pos < text.size() ? pos + 1 : pos;
}

// Reads a comment starting after its "("; nested comments are kept as text.
std::size_t ReadComment(std::string_view text, std::size_t pos, std::string& out) {
  int depth = 1;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '\\' && pos + 1 < text.size()) {
      out += text[pos + 1];
      pos += 2;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return pos + 1;
    out += c;
    ++pos;
  }
  return pos;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// Reads the first mailbox: up to a comma outside quotes, comments and angle brackets.
Mailbox ReadFirstMailbox(std::string_view text) {
  Mailbox box;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (IsAsciiWhitespace(c)) {
      ++pos;
    } else if (c == '"') {
      std::string word;
      pos = ReadQuoted(text, pos + 1, word);
      box.phrase.push_back(word);
    } else if (c == '(') {
      std::string comment;
      pos = ReadComment(text, pos + 1, comment);
      if (box.comment.empty()) box.comment = comment;
    } else if (c == '<') {
      const std::size_t close = text.find('>', pos + 1);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      if (!box.hasAngle) box.angleAddress = std::string(TrimAsciiWhitespace(text.substr(pos + 1, end - pos - 1)));
      box.hasAngle = true;
      pos = close == std::string_view::npos ? text.size() : close + 1;
    } else if (c == ':' && !box.hasAngle) {
      // "Team: ann@example.com, bob@example.com;": the mailboxes follow the group's name.
      box.groupName = Joined(box.phrase);
      box.phrase.clear();
      ++pos;
    } else if (c == ',' || c == ';') {
      if (box.hasAngle || !box.phrase.empty()) break;
      ++pos;  // an empty list element
    } else if (IsSpecial(c)) {
      ++pos;  // a stray closer, or a ':' after the address
    } else {
      std::size_t end = pos;
      while (end < text.size() && !IsAsciiWhitespace(text[end]) && !IsSpecial(text[end])) {
        const std::size_t encoded = text[end] == '=' ? EncodedWordLength(text.substr(end)) : 0;
        end += encoded > 0 ? encoded : 1;
      }
      box.phrase.emplace_back(text.substr(pos, end - pos));
      pos = end;
    }
  }
  return box;
}

// Removes quotes wrapped around the whole name.
std::string Unwrapped(std::string name) {
  std::string_view view = TrimAsciiWhitespace(name);
  while (view.size() >= 2 &&
         ((view.front() == '\'' && view.back() == '\'') || (view.front() == '"' && view.back() == '"'))) {
    view = TrimAsciiWhitespace(view.substr(1, view.size() - 2));
  }
  return std::string(view);
}

std::string Decoded(const std::string& raw) { return Unwrapped(DecodeHeaderText(raw)); }

}  // namespace

std::string SenderName(std::string_view addressHeaderValue) {
  const Mailbox box = ReadFirstMailbox(addressHeaderValue);
  if (box.hasAngle) {
    std::string name = Decoded(Joined(box.phrase));
    if (name.empty()) name = Decoded(box.comment);
    if (name.empty()) name = Decoded(box.angleAddress);
    return name;
  }
  std::string address;
  for (const std::string& word : box.phrase) {
    if (word.empty()) continue;
    // "ann @ example.com" is one address; other words keep their space.
    const bool glued =
        address.empty() || address.back() == '@' || address.back() == '.' || word.front() == '@' || word.front() == '.';
    if (!glued) address += ' ';
    address += word;
  }
  std::string name = Decoded(box.comment);
  if (name.empty()) name = Decoded(address);
  if (name.empty()) name = Decoded(box.groupName);
  return name;
}

}  // namespace mail_message
