// Content transfer encodings (base64, quoted-printable) and the Q encoding of encoded words. The decoders
// are lenient: they skip what does not belong, and the start of a cut-off input decodes to the start
// of the data.
#pragma once

#include <string>
#include <string_view>

namespace mail_message {

// Base64 to bytes. Characters outside the alphabet are skipped; '=' ends a group, so glued-together
// encodings still decode; a last, incomplete group gives the bytes it fully holds.
std::string DecodeBase64(std::string_view text);

// Quoted-printable to bytes: "=XX" (either case), soft line breaks ("=" before a line end, with any
// trailing blanks). An "=" that starts nothing valid stays as it is, except an unfinished one at the
// very end (a cut-off input), which is dropped.
std::string DecodeQuotedPrintable(std::string_view text);

// The Q encoding of encoded words: quoted-printable where "_" stands for a space.
std::string DecodeQEncoding(std::string_view text);

// Undoes the named Content-Transfer-Encoding; 7bit, 8bit, binary and unknown names leave the bytes
// as they are.
std::string DecodeTransferEncoding(std::string_view body, std::string_view encodingName);

}  // namespace mail_message
