// UTF-8 reading and writing that never fails: malformed bytes read as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "utf8_append.h"

namespace mail_message {

using utf8_text::AppendUtf8;
using utf8_text::kReplacementCharacter;

// Reads the code point starting at text[pos] and moves pos past it. A malformed or unfinished
// sequence reads as U+FFFD and moves pos past its bytes (at least one).
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

bool IsValidUtf8(std::string_view bytes);

// The bytes as well-formed UTF-8: every malformed sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// The number of bytes at the end that begin a UTF-8 sequence the data stops in the middle of (0 to 3):
// what a cut message leaves of its last character.
std::size_t UnfinishedUtf8Tail(std::string_view bytes);

// At most maxCharacters code points of well-formed UTF-8, cut on a character boundary.
std::string CutToCharacters(std::string_view utf8, std::size_t maxCharacters);

}  // namespace mail_message
