// Header text with RFC 2047 encoded words ("=?utf-8?Q?Gr=C3=BC=C3=9Fe?=") to UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mail_message {

// Decodes a header value (unfolded, raw bytes). Encoded words in B and Q are decoded wherever they
// stand, also inside quoted strings and glued to other text as careless mailers write them; only
// whitespace between two encoded words is dropped. Adjacent encoded words in one charset are joined
// before decoding, so a character split across two of them survives. Text outside encoded words is
// read as UTF-8 or, failing that, Windows-1252. Control characters are kept: callers decide.
std::string DecodeHeaderText(std::string_view raw);

// The length of the encoded word that starts at text[0], or 0 when none does.
std::size_t EncodedWordLength(std::string_view text);

}  // namespace mail_message
