// Base64 encoding for the SASL PLAIN initial response.
#pragma once

#include <string>
#include <string_view>

namespace pop3 {

std::string Base64Encode(std::string_view data);

}  // namespace pop3
