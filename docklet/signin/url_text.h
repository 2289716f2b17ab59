// The texts of HTTP URLs and forms the sign-in sends and receives: percent-encoding, form bodies
// (application/x-www-form-urlencoded), the query of the redirect, and the parts of an https URL.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace signin {

// Every byte but RFC 3986's unreserved characters as %XX.
std::string PercentEncode(std::string_view text);
// %XX decoded, and "+" as a blank (forms and queries); false on a broken escape.
bool PercentDecode(std::string_view text, std::string& decoded);

using FormFields = std::vector<std::pair<std::string, std::string>>;
// name=value pairs joined by "&", each part percent-encoded.
std::string FormBody(const FormFields& fields);
// The pairs of a query or form; false on a broken escape. A name given twice keeps its first value
// and reports `repeated` (OAuth parameters must not repeat: RFC 6749 section 3.1).
bool ParseQuery(std::string_view query, std::map<std::string, std::string>& fields, bool& repeated);

struct HttpsUrl {
  std::string host;  // without brackets for an IPv6 literal
  uint16_t port = 443;
  std::string pathAndQuery = "/";
};
// An absolute https URL; false for anything else (another scheme, user information, a bad port).
bool ParseHttpsUrl(std::string_view url, HttpsUrl& parts);

}  // namespace signin
