// The named character references of HTML ("&eacute;"), sorted by name (byte order).
#pragma once

#include <cstddef>

namespace mail_message {

struct HtmlEntity {
  const char* name;  // without '&' and ';', case matters
  char32_t codePoint;
};

extern const HtmlEntity kHtmlEntities[];
extern const std::size_t kHtmlEntityCount;

}  // namespace mail_message
