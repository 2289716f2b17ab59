// IMAP server responses taken apart: tagged and untagged status responses with their response codes,
// data responses ("* 3 FETCH (...)", "* SEARCH 4 7") and continuation requests. Pure functions over
// the bytes of one whole response (its literals included, as the reader assembled them), so every odd
// answer a server may give can be tested and fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace imap {

// One item of a data response: an atom, NIL, a string (quoted or literal) or a parenthesised list.
struct Value {
  enum class Kind { kAtom, kNil, kString, kList };
  Kind kind = Kind::kAtom;
  std::string text;          // atom or string
  std::vector<Value> items;  // list
  // An atom equal to `name`, ignoring case.
  bool IsAtom(std::string_view name) const;
  // An atom or string (the two forms a mailbox name or a number may take).
  bool IsText() const { return kind == Kind::kAtom || kind == Kind::kString; }
};

struct Response {
  enum class Kind { kUntagged, kTagged, kContinuation };
  Kind kind = Kind::kUntagged;
  std::string tag;
  bool numbered = false;  // "* 3 EXISTS": the number comes before the word
  std::uint32_t number = 0;
  std::string word;          // upper case: OK NO BAD BYE PREAUTH CAPABILITY SEARCH FETCH EXISTS LIST ...
  std::string code;          // status responses: the response code ("UIDVALIDITY", "ALERT"), upper case
  std::string codeArgument;  // what follows the code inside the brackets
  std::string text;          // status responses: the human-readable text; continuations: all after "+"
  std::string data;          // data responses: everything after the word, to be read with ParseValues
  bool IsStatus() const { return word == "OK" || word == "NO" || word == "BAD" || word == "BYE" || word == "PREAUTH"; }
};

// False when the bytes are no IMAP response at all.
bool ParseResponse(std::string_view bytes, Response& response);

// The items of a data response (or of a response code's argument). False on broken syntax, lists
// nested deeper than any server needs, or more than kMostValues items.
constexpr std::size_t kMostValues = 100000;
bool ParseValues(std::string_view data, std::vector<Value>& values);

// The numbers of a SEARCH response, each 1 .. 2^32-1; false for anything else or more than `most`.
bool ParseNumbers(std::string_view data, std::size_t most, std::vector<std::uint32_t>& numbers);
bool ParseNumber(std::string_view text, std::uint32_t& number);
// The UIDs of an IMAP4rev2 ESEARCH response ("(TAG "P3") UID ALL 4:9,12"); false for anything else or
// more than `most`.
bool ParseEsearchAll(std::string_view data, std::size_t most, std::vector<std::uint32_t>& numbers);

// When a line ends with a literal's announcement "{n}" (or "~{n}"), the n bytes that follow it.
bool AnnouncedLiteral(std::string_view line, std::uint64_t& length);

}  // namespace imap
