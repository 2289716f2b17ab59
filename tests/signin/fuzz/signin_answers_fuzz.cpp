// libFuzzer over what the sign-in reads from the outside: token answers and discovery documents (from
// the provider), and the requests that reach the redirect listener (from anything on this machine).
#include <cstddef>
#include <cstdint>
#include <string>

#include "authorization_request.h"
#include "discovery_document.h"
#include "json_object.h"
#include "token_answer.h"
#include "url_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  (void)signin::JsonObject::Parse(input);
  (void)signin::ReadTokenAnswer(size % 2 ? 200 : 400, input);
  signin::ProviderEndpoints endpoints;
  std::string problem;
  (void)signin::ReadDiscoveryDocument(input, "https://id.example.org", "", endpoints, problem);
  endpoints.issuer = "https://id.example.org";
  endpoints.issuerRequired = size % 3 == 0;
  const signin::RedirectVerdict verdict = signin::JudgeRedirect(input, "state", endpoints);
  (void)signin::RedirectPage(verdict);
  signin::HttpsUrl url;
  (void)signin::ParseHttpsUrl(input, url);
  return 0;
}
