/*
 * Derives the discovery address from an issuer and reads the fetched document into provider
 * endpoints. The checks run on a local copy, which replaces the caller's endpoints only after the
 * last one passes, so a failure leaves them as they were and sets just the problem.
 */
#include "discovery_document.h"

#include <algorithm>

#include "json_object.h"

namespace signin {
namespace {

// The result is a view into the argument, so it must not outlive that text.
std::string_view WithoutTrailingSlash(std::string_view issuer) {
  while (!issuer.empty() && issuer.back() == '/') issuer.remove_suffix(1);
  return issuer;
}

bool IsHttps(const std::string& url) {
  HttpsUrl parts;
  return ParseHttpsUrl(url, parts);
}

}  // namespace

std::string DiscoveryUrl(std::string_view issuer) {
  return std::string(WithoutTrailingSlash(issuer)) + "/.well-known/openid-configuration";
}

bool ReadDiscoveryDocument(std::string_view body, std::string_view issuer, const std::string& scope,
                           ProviderEndpoints& endpoints, std::string& problem) {
  const auto document = JsonObject::Parse(body);
  if (!document) {
    problem = "the provider's discovery document is not JSON";
    return false;
  }
  const std::string named = document->String("issuer");
  if (WithoutTrailingSlash(named) != WithoutTrailingSlash(issuer)) {
    problem = "the discovery document names another issuer";
    return false;
  }
  ProviderEndpoints found;
  found.name = named;
  // Kept as the document spells it, trailing slash included, because the redirect's iss is later
  // compared with it exactly.
  found.issuer = named;
  found.issuerRequired = document->True("authorization_response_iss_parameter_supported");
  found.authorizationEndpoint = document->String("authorization_endpoint");
  found.tokenEndpoint = document->String("token_endpoint");
  found.scope = scope.empty() ? "offline_access" : scope;
  if (!IsHttps(found.authorizationEndpoint) || !IsHttps(found.tokenEndpoint)) {
    problem = "the discovery document names no https authorization and token endpoints";
    return false;
  }
  // A document without this list passes, as the list is optional; only an array that lacks "S256"
  // is turned down.
  if (const JsonMember* methods = document->Find("code_challenge_methods_supported");
      methods && methods->kind == JsonMember::Kind::kArray &&
      std::find(methods->strings.begin(), methods->strings.end(), "S256") == methods->strings.end()) {
    problem = "the provider does not offer PKCE with S256";
    return false;
  }
  endpoints = std::move(found);
  return true;
}

}  // namespace signin
