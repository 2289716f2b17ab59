// text/plain; format=flowed (RFC 3676): the sender's soft line breaks undone, so a text box can wrap
// the paragraphs itself.
#pragma once

#include <string>
#include <string_view>

namespace mail_message {

// Joins each line that ends in a space with the next line of the same quote depth, removes space
// stuffing, and with delSp also the space that marked the soft break. "-- " (the signature mark)
// always ends its line. '\n' line ends out.
std::string UnflowText(std::string_view text, bool delSp);

}  // namespace mail_message
