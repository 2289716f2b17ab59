// MD5 (RFC 1321): APOP needs it, and it names a message by its headers on servers without UIDL.
#pragma once

#include <string>
#include <string_view>

namespace pop3 {

// The digest as 32 lower-case hex digits.
std::string Md5Hex(std::string_view data);

}  // namespace pop3
