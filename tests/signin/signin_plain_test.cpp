// The plain parts of the sign-in: digests, PKCE, URL and form texts, JSON answers, the provider
// table, discovery documents, the judgement of redirect requests and of token answers.
#include <gtest/gtest.h>

#include <string>

#include "authorization_request.h"
#include "discovery_document.h"
#include "json_object.h"
#include "pkce.h"
#include "provider_table.h"
#include "sha256.h"
#include "token_answer.h"
#include "url_text.h"

namespace {

// Turns a digest into 64 lowercase hex characters, the form in which the expected values below are
// written.
std::string Hex(const std::array<uint8_t, 32>& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    // The high half goes first: byte 0xba gives 0xba >> 4 = 11, 'b', then 0xba & 15 = 10, 'a'.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// The one provider the tests can vary, by whether the iss parameter is mandatory in a redirect.
// The issuer ends without a slash, and the redirect test compares an encoded copy of exactly this
// text. The space in the scope makes the URL test show how spaces are escaped.
signin::ProviderEndpoints TestProvider(bool issuerRequired = false) {
  signin::ProviderEndpoints provider;
  provider.name = "Test";
  provider.issuer = "https://127.0.0.1:4443";
  provider.issuerRequired = issuerRequired;
  provider.authorizationEndpoint = "https://127.0.0.1:4443/authorize";
  provider.tokenEndpoint = "https://127.0.0.1:4443/token";
  provider.scope = "mail offline_access";
  return provider;
}

// Builds a whole request head, closed by its blank line. The target goes in as it stands, so
// callers must percent-encode their values themselves.
std::string Get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

}  // namespace

TEST(Sha256, StandardVectors) {
  EXPECT_EQ(Hex(signin::Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(signin::Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first tail block.
  EXPECT_EQ(Hex(signin::Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // One million bytes are exactly 15625 blocks of 64, so the padding has to fill a block of its
  // own after a long run of full ones.
  EXPECT_EQ(Hex(signin::Sha256(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Pkce, ChallengeOfTheRfcExample) {
  // RFC 7636 appendix B.
  const unsigned char random[32] = {116, 24,  223, 180, 151, 153, 224, 37,  79, 250, 96, 125, 216, 173, 187, 186,
                                    22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
  // The bytes are not text and the array has no terminator, so the length must be passed along
  // with the pointer. 32 bytes become 43 characters, without padding.
  const std::string verifier = signin::CodeVerifier(std::string(reinterpret_cast<const char*>(random), sizeof random));
  EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  // The challenge is the hash of the verifier's 43 characters, not of the 32 random bytes behind
  // them.
  EXPECT_EQ(signin::CodeChallenge(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // The bits 111110 111111 1111 fill up to 62, 63 and 60, which are '-', '_' and '8'. This covers
  // both characters in which the URL alphabet differs from plain Base64, and shows that no '='
  // follows.
  EXPECT_EQ(signin::Base64Url("\xfb\xff"), "-_8");
}

TEST(UrlText, EncodesAndDecodes) {
  // A space becomes %20, and a real plus must become %2B, because the decoder below reads a bare
  // plus as a space.
  EXPECT_EQ(signin::PercentEncode("a b+c/d~e_f.g-h"), "a%20b%2Bc%2Fd~e_f.g-h");
  // Unescaped, the value 1&2=3 would reach the server as x=1 and a second field named 2.
  EXPECT_EQ(signin::FormBody({{"scope", "https://mail.google.com/"}, {"x", "1&2=3"}}),
            "scope=https%3A%2F%2Fmail.google.com%2F&x=1%262%3D3");
  std::string decoded;
  // Hex digits count in either case: %2F and %3d both decode.
  EXPECT_TRUE(signin::PercentDecode("a+b%2Fc%3d", decoded));
  EXPECT_EQ(decoded, "a b/c=");
  // Escapes cut off after the sign or after one digit, and digits that are not hex, fail the whole
  // text instead of passing through as they are.
  for (const char* broken : {"%", "%2", "%zz", "abc%4"}) EXPECT_FALSE(signin::PercentDecode(broken, decoded)) << broken;
  std::map<std::string, std::string> fields;
  bool repeated = false;
  // The text is split first and each value decoded once, so a%2Bb ends as a+b and not as "a b".
  // The empty piece between the two ampersands adds no field, and a name without '=' gets an empty
  // value.
  EXPECT_TRUE(signin::ParseQuery("code=a%2Bb&state=s&&flag", fields, repeated));
  EXPECT_EQ(fields, (std::map<std::string, std::string>{{"code", "a+b"}, {"state", "s"}, {"flag", ""}}));
  EXPECT_FALSE(repeated);
  // A repeated name is no parse error: the call succeeds, raises the flag and keeps the first
  // value, leaving the judgement to the caller. The map still holds state=s from the call before,
  // so reading "a" also shows that the old value gave way.
  EXPECT_TRUE(signin::ParseQuery("state=a&state=b", fields, repeated));
  EXPECT_TRUE(repeated);
  EXPECT_EQ(fields["state"], "a");
}

TEST(UrlText, HttpsUrls) {
  // For a URL that must be refused only the first two columns count; the loop skips the rest.
  struct Case {
    const char* url;
    bool valid;
    const char* host;
    uint16_t port;
    const char* path;
  };
  // The accepted rows show the defaults: the scheme matches in any case, a missing port is 443, a
  // missing path is "/", and a fragment is dropped, so ?x=1#frag gives /?x=1. An IPv6 host loses
  // its brackets. Among the refused rows, ports 0 and 70000 lie outside 1 to 65535, and user
  // information before the host is not accepted.
  const Case cases[] = {
      {"https://login.example.com/common/token", true, "login.example.com", 443, "/common/token"},
      {"HTTPS://127.0.0.1:4443", true, "127.0.0.1", 4443, "/"},
      {"https://h:8443?x=1#frag", true, "h", 8443, "/?x=1"},
      {"https://[::1]:99/a", true, "::1", 99, "/a"},
      {"http://example.com/token", false, "", 0, ""},
      {"https://user:pw@example.com/", false, "", 0, ""},
      {"https://example.com:0/", false, "", 0, ""},
      {"https://example.com:70000/", false, "", 0, ""},
      {"https://example.com:8a/", false, "", 0, ""},
      {"https:///path", false, "", 0, ""},
      {"https://", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    signin::HttpsUrl parts;
    ASSERT_EQ(signin::ParseHttpsUrl(c.url, parts), c.valid) << c.url;
    if (!c.valid) continue;
    EXPECT_EQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.pathAndQuery, c.path) << c.url;
  }
}

TEST(JsonObject, ReadsTopLevelMembers) {
  // In a raw string the backslashes reach the parser untouched, so it is the parser that resolves
  // the escapes and not the C++ compiler.
  const auto object = signin::JsonObject::Parse(
      R"( {"access_token":"a\"b\\c\u00e9\ud83d\ude00","expires_in":3599,"n":null,"ok":true,
           "nested":{"deep":[1,{"x":2}]},"methods":["plain","S256",3],"text_number":"120","neg":-5,"f":1.5e3} )");
  ASSERT_TRUE(object);
  // The pair d83d de00 is one character: 0x10000 + 0x3d * 0x400 + 0x200 = 0x1F600, four bytes in
  // UTF-8. Encoding each half by itself would give six bytes of invalid text.
  EXPECT_EQ(object->String("access_token"), "a\"b\\c\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(object->WholeNumber("expires_in"), 3599);
  // Digits inside a string count as a number too.
  EXPECT_EQ(object->WholeNumber("text_number"), 120);
  // The way a number is written decides, not only its value: 1.5e3 equals 1500 and still does not
  // count as whole.
  EXPECT_FALSE(object->WholeNumber("neg"));
  EXPECT_FALSE(object->WholeNumber("f"));
  EXPECT_FALSE(object->WholeNumber("missing"));
  EXPECT_TRUE(object->True("ok"));
  EXPECT_FALSE(object->True("n"));
  // Asking for text where an object stands gives empty text, not the object's source.
  EXPECT_EQ(object->String("nested"), "");
  ASSERT_TRUE(object->Find("methods"));
  // The 3 in the array is passed over without failing the document, so the list can be shorter
  // than the array.
  EXPECT_EQ(object->Find("methods")->strings, (std::vector<std::string>{"plain", "S256"}));
}

TEST(JsonObject, RefusesWhatIsNotOneObject) {
  // The brackets balance, so depth is the only ground for refusal: 40 levels are more than the
  // parser follows.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  // The whole text must be one object, so anything after the closing brace is refused. Inside it,
  // a raw control byte, half of a surrogate pair, an unknown escape, a trailing comma and an
  // unquoted key each spoil the document.
  for (const std::string& text :
       {std::string(""), std::string("[]"), std::string("\"x\""), std::string("{"), std::string("{\"a\":}"),
        std::string("{\"a\":1,}"), std::string("{\"a\":1} x"), std::string("{\"a\":\"\x01\"}"),
        std::string("{\"a\":\"\\ud800\"}"), std::string("{\"a\":\"\\q\"}"), std::string("{\"a\":01x}"),
        std::string("{\"a\":tru}"), std::string("{\"a\":-}"), std::string("{\"a\":") + deep + "}",
        std::string("{a:1}")})
    EXPECT_FALSE(signin::JsonObject::Parse(text)) << text;
}

TEST(ProviderTable, HostsPickTheirProvider) {
  // A null name marks a host that no provider claims; its scope is then not looked at.
  struct Case {
    const char* host;
    int port;
    const char* name;
    const char* scope;
  };
  // The host picks the provider and, for Microsoft, the port matters for the scope: 995 asks for
  // POP, 993 for IMAP. Hosts match in any case and with a scheme or port around them, but only as
  // a whole: neither gmail.com nor a longer name that starts with imap.gmail.com is known.
  const Case cases[] = {
      {"outlook.office365.com", 993, "Microsoft", "https://outlook.office.com/IMAP.AccessAsUser.All offline_access"},
      {"Outlook.Office.com", 995, "Microsoft", "https://outlook.office.com/POP.AccessAsUser.All offline_access"},
      {"imaps://outlook.office365.com", 1993, "Microsoft",
       "https://outlook.office.com/IMAP.AccessAsUser.All offline_access"},
      {"imap.gmail.com", 993, "Google", "https://mail.google.com/"},
      {"pop3s://pop.gmail.com:995", 995, "Google", "https://mail.google.com/"},
      {"mail.example.org", 993, nullptr, nullptr},
      {"gmail.com", 993, nullptr, nullptr},
      {"imap.gmail.com.evil.example", 993, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    signin::ProviderEndpoints endpoints;
    ASSERT_EQ(signin::KnownProvider(c.host, c.port, endpoints), c.name != nullptr) << c.host;
    if (!c.name) continue;
    EXPECT_EQ(endpoints.name, c.name);
    EXPECT_EQ(endpoints.scope, c.scope) << c.host;
    // The table's own addresses go through the URL parser, so a mistyped endpoint fails here and
    // not at a user's sign-in.
    signin::HttpsUrl parts;
    EXPECT_TRUE(signin::ParseHttpsUrl(endpoints.authorizationEndpoint, parts));
    EXPECT_TRUE(signin::ParseHttpsUrl(endpoints.tokenEndpoint, parts));
  }
  signin::ProviderEndpoints google;
  ASSERT_TRUE(signin::KnownProvider("imap.gmail.com", 993, google));
  // Google hands out a refresh token only when asked for offline access.
  const std::string url = signin::AuthorizationUrl(google, {"id", signin::RedirectUri(50000), "st", "ch", ""});
  EXPECT_NE(url.find("access_type=offline"), std::string::npos);
  // The last field of the request, the login hint, is empty here. The parameter must then be
  // missing altogether, not sent without a value.
  EXPECT_EQ(url.find("login_hint"), std::string::npos);
}

TEST(AuthorizationRequest, UrlCarriesEveryParameter) {
  // Comparing the whole URL fixes the order of the parameters and the escaping of each value,
  // including the slash that ends the redirect address. It also shows that this provider gets no
  // access_type parameter.
  const std::string url = signin::AuthorizationUrl(
      TestProvider(), {"client 1", signin::RedirectUri(61234), "state-x", "challenge-y", "a,b=c@example.org"});
  EXPECT_EQ(url,
            "https://127.0.0.1:4443/authorize?response_type=code&client_id=client%201"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A61234%2F&scope=mail%20offline_access&state=state-x"
            "&code_challenge=challenge-y&code_challenge_method=S256&login_hint=a%2Cb%3Dc%40example.org");
}

TEST(AuthorizationRequest, JudgesRedirectRequests) {
  using Kind = signin::RedirectVerdict::Kind;
  // Decodes to the issuer of TestProvider, character for character.
  const std::string iss = "&iss=https%3A%2F%2F127.0.0.1%3A4443";
  struct Case {
    std::string head;
    bool issuerRequired;
    Kind kind;
    int status;
  };
  // For a well-formed GET of "/", the state decides first. Without exactly one matching state the
  // request is ignored with 400, so a stray request cannot end the sign-in. With it, an error, a
  // missing code or a wrong issuer is a refusal, answered with 200. Another path gives 404 even
  // when its state matches.
  const Case cases[] = {
      {Get("/?code=c1&state=good" + iss), false, Kind::kCode, 200},
      {Get("/?code=c1&state=good"), false, Kind::kCode, 200},    // no iss, none announced
      {Get("/?code=c1&state=good"), true, Kind::kRefused, 200},  // iss announced, missing
      {Get("/?code=c1&state=good&iss=https%3A%2F%2Fevil.example"), false, Kind::kRefused, 200},
      {Get("/?error=access_denied&state=good" + iss), false, Kind::kRefused, 200},
      {Get("/?state=good" + iss), false, Kind::kRefused, 200},        // no code
      {Get("/?code=c1&state=bad" + iss), false, Kind::kIgnore, 400},  // another state
      {Get("/?code=c1&state=goodx" + iss), false, Kind::kIgnore, 400},
      {Get("/?code=c1" + iss), false, Kind::kIgnore, 400},                  // no state
      {Get("/?code=c1&state=good&state=good"), false, Kind::kIgnore, 400},  // repeated
      {Get("/?code=c1&state=%zz"), false, Kind::kIgnore, 400},
      {Get("/favicon.ico"), false, Kind::kIgnore, 404},
      {Get("/other?code=c1&state=good"), false, Kind::kIgnore, 404},
      {"POST /?code=c1&state=good HTTP/1.1\r\n\r\n", false, Kind::kIgnore, 400},
      {"GET /?code=c1&state=good\r\n\r\n", false, Kind::kIgnore, 400},
      {"\r\n\r\n", false, Kind::kIgnore, 400},
  };
  for (const Case& c : cases) {
    // The expected state is "good", so the row with "goodx" shows that the whole value is compared
    // and not just its beginning.
    const signin::RedirectVerdict verdict = signin::JudgeRedirect(c.head, "good", TestProvider(c.issuerRequired));
    EXPECT_EQ(verdict.kind, c.kind) << c.head;
    EXPECT_EQ(verdict.status, c.status) << c.head;
    if (verdict.kind == Kind::kCode) {
      EXPECT_EQ(verdict.code, "c1");
    }
    if (verdict.kind == Kind::kRefused) {
      EXPECT_FALSE(verdict.problem.empty());
    }
    // Ignored requests get a complete page as well.
    EXPECT_NE(signin::RedirectPage(verdict).find("</html>"), std::string::npos);
  }
  // A provider whose issuer names the tenant: any issuer below its prefix, nothing else.
  signin::ProviderEndpoints microsoft;
  ASSERT_TRUE(signin::KnownProvider("outlook.office365.com", 993, microsoft));
  EXPECT_EQ(signin::JudgeRedirect(Get("/?code=c&state=s&iss=https%3A%2F%2Flogin.microsoftonline.com%2Ftenant%2Fv2.0"),
                                  "s", microsoft)
                .kind,
            Kind::kCode);
  // This issuer starts with the same characters as the real host name, so a prefix that stopped at
  // the end of the name would let it through.
  EXPECT_EQ(
      signin::JudgeRedirect(Get("/?code=c&state=s&iss=https%3A%2F%2Flogin.microsoftonline.com.evil%2F"), "s", microsoft)
          .kind,
      Kind::kRefused);
}

TEST(DiscoveryDocument, AcceptsOnlyTheIssuersOwn) {
  // An issuer may end in a slash; the path is joined with a single one.
  EXPECT_EQ(signin::DiscoveryUrl("https://id.example.org/realm/"),
            "https://id.example.org/realm/.well-known/openid-configuration");
  const std::string good = R"({"issuer":"https://id.example.org","authorization_endpoint":"https://id.example.org/a",
      "token_endpoint":"https://id.example.org/t","code_challenge_methods_supported":["S256"],
      "authorization_response_iss_parameter_supported":true})";
  signin::ProviderEndpoints endpoints;
  std::string problem;
  // The issuer asked for ends in a slash and the one in the document does not; that difference
  // alone must not fail the comparison.
  ASSERT_TRUE(signin::ReadDiscoveryDocument(good, "https://id.example.org/", "", endpoints, problem)) << problem;
  EXPECT_EQ(endpoints.tokenEndpoint, "https://id.example.org/t");
  // Taken from the last member of the document. It is the flag that makes a redirect without iss a
  // refusal.
  EXPECT_TRUE(endpoints.issuerRequired);
  // With no scope given, the request still asks for offline access; a scope that is given, as
  // below, is used unchanged.
  EXPECT_EQ(endpoints.scope, "offline_access");
  ASSERT_TRUE(signin::ReadDiscoveryDocument(good, "https://id.example.org", "mail offline_access", endpoints, problem));
  EXPECT_EQ(endpoints.scope, "mail offline_access");
  // The grounds in turn: another issuer, an endpoint without https, no token endpoint, challenge
  // methods without S256, and a body that is not JSON.
  for (
      const std::string& bad : {
          std::string(
              R"({"issuer":"https://other.example","authorization_endpoint":"https://id.example.org/a","token_endpoint":"https://id.example.org/t"})"),
          std::string(
              R"({"issuer":"https://id.example.org","authorization_endpoint":"http://id.example.org/a","token_endpoint":"https://id.example.org/t"})"),
          std::string(R"({"issuer":"https://id.example.org","authorization_endpoint":"https://id.example.org/a"})"),
          std::string(
              R"({"issuer":"https://id.example.org","authorization_endpoint":"https://id.example.org/a","token_endpoint":"https://id.example.org/t","code_challenge_methods_supported":["plain"]})"),
          std::string("<html>"),
      })
    EXPECT_FALSE(signin::ReadDiscoveryDocument(bad, "https://id.example.org", "", endpoints, problem)) << bad;
}

TEST(TokenAnswer, SaysWhatTheAccountNeeds) {
  using signin::TokenOutcome;
  struct Case {
    int status;
    const char* body;
    TokenOutcome outcome;
  };
  // Only a 400 or 401 whose body names an error asks for a new sign-in. The same status with an
  // HTML body, a 429 and the server errors are temporary, even when a 500 carries an error code,
  // so an outage does not cost the user the account. The token type matches in any case. The first
  // two rows are used again by index below, so they must stay first.
  const Case cases[] = {
      {200, R"({"access_token":"at","token_type":"Bearer","expires_in":600,"refresh_token":"rt"})",
       TokenOutcome::kIssued},
      {200, R"({"access_token":"at","token_type":"bearer"})", TokenOutcome::kIssued},
      {200, R"({"access_token":"at","token_type":"mac"})", TokenOutcome::kTemporaryFailure},
      {200, R"({"token_type":"Bearer"})", TokenOutcome::kTemporaryFailure},
      {200, "not json", TokenOutcome::kTemporaryFailure},
      {400, R"({"error":"invalid_grant","error_description":"expired"})", TokenOutcome::kSignInNeeded},
      {401, R"({"error":"invalid_client"})", TokenOutcome::kSignInNeeded},
      {400, R"({"error":"invalid_scope"})", TokenOutcome::kSignInNeeded},
      {400, "<html>bad</html>", TokenOutcome::kTemporaryFailure},
      {500, R"({"error":"server_error"})", TokenOutcome::kTemporaryFailure},
      {503, "", TokenOutcome::kTemporaryFailure},
      {429, "", TokenOutcome::kTemporaryFailure},
  };
  for (const Case& c : cases) {
    const signin::TokenGrant grant = signin::ReadTokenAnswer(c.status, c.body);
    EXPECT_EQ(grant.outcome, c.outcome) << c.status << " " << c.body;
    // This holds for the row with type "mac" too: its body carries a token, but a failed outcome
    // must not hand it on.
    if (grant.outcome != TokenOutcome::kIssued) {
      EXPECT_FALSE(grant.reason.empty());
      EXPECT_TRUE(grant.accessToken.empty());
    }
  }
  const signin::TokenGrant issued = signin::ReadTokenAnswer(200, cases[0].body);
  EXPECT_EQ(issued.accessToken, "at");
  EXPECT_EQ(issued.refreshToken, "rt");
  EXPECT_EQ(issued.expiresIn, 600);
  // The second row has no expires_in, so the assumed lifetime stands in.
  EXPECT_EQ(signin::ReadTokenAnswer(200, cases[1].body).expiresIn, signin::kAssumedLifetimeSeconds);
  // An error code that is no plain word is not repeated to the user.
  EXPECT_EQ(signin::ReadTokenAnswer(400, R"({"error":"<script>"})").reason.find("<script>"), std::string::npos);
}

TEST(TokenAnswer, AccessTokenIsDueShortlyBeforeItEnds) {
  // The end comes first, the current time second. One second before the margin begins the token is
  // still good; at its first second it is due.
  EXPECT_FALSE(signin::AccessTokenDue(1000, 1000 - signin::kRefreshMarginSeconds - 1));
  EXPECT_TRUE(signin::AccessTokenDue(1000, 1000 - signin::kRefreshMarginSeconds));
  // Long past its end a token is still due, so the check is not limited to the margin.
  EXPECT_TRUE(signin::AccessTokenDue(1000, 2000));
}
