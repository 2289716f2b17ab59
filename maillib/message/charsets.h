// Bytes in a named charset to UTF-8. Single-byte charsets come from our own tables, so they decode the
// same in every build; multi-byte East Asian charsets go to the system's converter.
#pragma once

#include <string>
#include <string_view>

#include "single_byte_tables.h"

namespace mail_message {

// Decodes bytes labelled with charsetName (as written in a header, any case and spelling). Bytes with
// no label, or a label nobody knows, are read as UTF-8 when they are valid UTF-8, else as
// Windows-1252: what unlabelled 8-bit mail nearly always is. Never fails; bad bytes become U+FFFD.
std::string DecodeCharset(std::string_view bytes, std::string_view charsetName);

// Bytes that came with no charset at all (raw 8-bit headers, unlabelled text).
std::string DecodeUnlabelled(std::string_view bytes);

// The charset name reduced to what tells names apart: lower-case letters and digits only, and without
// an RFC 2231 language suffix ("UTF-8*en" and "utf8" both give "utf8").
std::string CharsetKey(std::string_view charsetName);

// The single-byte charset with that name, or null.
const SingleByteCharset* FindSingleByteCharset(std::string_view charsetName);

// Decodes with one single-byte table.
std::string DecodeSingleByte(std::string_view bytes, const SingleByteCharset& charset);

}  // namespace mail_message
