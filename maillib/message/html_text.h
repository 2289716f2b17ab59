// HTML to plain text for a read-only text box.
#pragma once

#include <string>
#include <string_view>

namespace mail_message {

// Plain text of an HTML document (UTF-8 in, UTF-8 out, '\n' line ends): tags dropped, the content of
// script, style, title and template dropped, character references decoded (named and numeric),
// block elements as line breaks, whitespace collapsed as a browser would except inside <pre>, list
// items led by "- ". Unfinished markup at the end (a cut message) is dropped.
std::string HtmlToText(std::string_view html);

// The charset a document declares in a <meta> tag near its start, or empty.
std::string DeclaredHtmlCharset(std::string_view html);

}  // namespace mail_message
