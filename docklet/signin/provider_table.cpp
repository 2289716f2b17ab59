#include "provider_table.h"

#include <cctype>

namespace signin {
namespace {

// Each row: the hosts it serves, its endpoints and the scopes that let a client read mail over IMAP
// and POP3 and get a refresh token with the access token.
struct ProviderRow {
  const char* name;
  const char* hosts[3];
  const char* issuer;
  bool issuerIsPrefix;
  const char* authorizationEndpoint;
  const char* tokenEndpoint;
  const char* imapScope;
  const char* pop3Scope;
  // Fields a provider needs in the authorization request to hand out a refresh token.
  const char* extraFields[2][2];
};

constexpr ProviderRow kProviders[] = {
    // Work, school and personal accounts alike through the "common" tenant; the issuer then names the
    // tenant the user signed in to.
    {"Microsoft",
     {"outlook.office365.com", "outlook.office.com", nullptr},
     "https://login.microsoftonline.com/",
     true,
     "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
     "https://login.microsoftonline.com/common/oauth2/v2.0/token",
     "https://outlook.office.com/IMAP.AccessAsUser.All offline_access",
     "https://outlook.office.com/POP.AccessAsUser.All offline_access",
     {{nullptr, nullptr}, {nullptr, nullptr}}},
    {"Google",
     {"imap.gmail.com", "pop.gmail.com", nullptr},
     "https://accounts.google.com",
     false,
     "https://accounts.google.com/o/oauth2/v2/auth",
     "https://oauth2.googleapis.com/token",
     "https://mail.google.com/",
     "https://mail.google.com/",
     {{"access_type", "offline"}, {"prompt", "consent"}}},
};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

bool IsImapAccount(std::string_view host, int port) {
  if (StartsWithNoCase(host, "imap://") || StartsWithNoCase(host, "imaps://")) return true;
  if (StartsWithNoCase(host, "pop3://") || StartsWithNoCase(host, "pop3s://")) return false;
  return port == 993 || port == 143;
}

std::string BareHostName(std::string_view host) {
  if (const std::size_t scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
  host = host.substr(0, host.find_first_of(":/"));
  while (!host.empty() && host.front() == ' ') host.remove_prefix(1);
  while (!host.empty() && (host.back() == ' ' || host.back() == '.')) host.remove_suffix(1);
  std::string name(host);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

bool KnownProvider(std::string_view host, int port, ProviderEndpoints& endpoints) {
  const std::string name = BareHostName(host);
  for (const ProviderRow& row : kProviders) {
    for (const char* served : row.hosts) {
      if (served == nullptr || name != served) continue;
      endpoints = ProviderEndpoints{};
      endpoints.name = row.name;
      endpoints.issuer = row.issuer;
      endpoints.issuerIsPrefix = row.issuerIsPrefix;
      endpoints.authorizationEndpoint = row.authorizationEndpoint;
      endpoints.tokenEndpoint = row.tokenEndpoint;
      endpoints.scope = IsImapAccount(host, port) ? row.imapScope : row.pop3Scope;
      for (const auto& field : row.extraFields)
        if (field[0]) endpoints.extraAuthorizationFields.emplace_back(field[0], field[1]);
      return true;
    }
  }
  return false;
}

}  // namespace signin
