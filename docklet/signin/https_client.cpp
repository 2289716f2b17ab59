// Winsock (the certificate check's headers) before windows.h (the client's own header).
#include "server_certificate_check.h"
#include "https_client.h"

#include <algorithm>
#include <vector>

#include "token_answer.h"
#include "url_text.h"
#include "win_security_resources.h"
#include "winhttp_resources.h"

namespace signin {
namespace {

// The length is passed explicitly, so no terminator is counted into the result. Empty text returns
// early because MultiByteToWideChar treats a length of 0 as an error. Without
// MB_ERR_INVALID_CHARS, malformed UTF-8 is converted with replacement characters instead of
// failing.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string TransportProblem(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
      return "the provider did not answer in time";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the provider's server name is unknown";
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the provider could not be reached";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return "no secure connection to the provider (its certificate was not accepted)";
    default:
      return "the provider could not be reached (error " + std::to_string(error) + ")";
  }
}

// kTimedOut reads the same as WinHTTP's own timeout, so the user sees one message whichever wait
// ran out. Verdicts without a sentence of their own, kUntrusted among them, share the general
// certificate message.
std::string VerdictProblem(certificates::CertificateVerdict verdict) {
  switch (verdict) {
    case certificates::CertificateVerdict::kExpired:
      return "the provider's certificate has expired";
    case certificates::CertificateVerdict::kWrongName:
      return "the provider's certificate is for another server";
    case certificates::CertificateVerdict::kRevoked:
      return "the provider's certificate was revoked";
    case certificates::CertificateVerdict::kTimedOut:
      return "the provider did not answer in time";
    default:
      return "no secure connection to the provider (its certificate was not accepted)";
  }
}

// The certificate of the connection the request went out on, checked as the mail connections check
// theirs (common/certificates), on top of WinHTTP's own validation.
certificates::CertificateVerdict CheckConnection(HINTERNET request, const std::string& host, const Deadline& deadline) {
  // The query hands over a certificate context that the caller has to free, which the owning
  // wrapper does on return. Failing to get a certificate counts as untrusted, so the request stops
  // there.
  win::UniqueCertificateContext server;
  DWORD size = sizeof(PCCERT_CONTEXT);
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, server.put(), &size) || !server)
    return certificates::CertificateVerdict::kUntrusted;
  return certificates::CheckServerCertificate(server.get(), Wide(host), deadline);
}

// Each of WinHTTP's waits gets what is left of the call, at least a moment.
void LimitWaits(HINTERNET handle, const Deadline& deadline) {
  // The floor of 1 matters: WinHTTP takes a timeout of 0 as no limit, so a deadline that has just
  // passed would otherwise turn into an endless wait.
  DWORD left = std::max<DWORD>(Remaining(deadline), 1);
  WinHttpSetTimeouts(handle, static_cast<int>(left), static_cast<int>(left), static_cast<int>(left),
                     static_cast<int>(left));
  // The wait for the answer's head has a timeout of its own, which WinHttpSetTimeouts leaves alone on
  // some systems.
  WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &left, sizeof left);
}

// Carries out one call from URL to complete body; on failure, answered stays false and problem
// says why. The session, connection and request handles are declared in the order they depend on
// each other, so they close in reverse: request, connection, session.
HttpsAnswer Request(const std::string& url, const wchar_t* verb, const std::string* formBody,
                    const Deadline& deadline) {
  HttpsAnswer answer;
  HttpsUrl parts;
  if (!ParseHttpsUrl(url, parts)) {
    answer.problem = "the provider's address is not an https URL";
    return answer;
  }
  const win::UniqueInternet session(WinHttpOpen(L"Postwren Docklet", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    answer.problem = TransportProblem(GetLastError());
    return answer;
  }
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
  WinHttpSetOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  LimitWaits(session.get(), deadline);
  const win::UniqueInternet connection(WinHttpConnect(session.get(), Wide(parts.host).c_str(), parts.port, 0));
  if (!connection) {
    answer.problem = TransportProblem(GetLastError());
    return answer;
  }
  const win::UniqueInternet request(WinHttpOpenRequest(connection.get(), verb, Wide(parts.pathAndQuery).c_str(),
                                                       nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                       WINHTTP_FLAG_SECURE));
  if (!request) {
    answer.problem = TransportProblem(GetLastError());
    return answer;
  }
  // With redirects off, a 3xx answer comes back to the caller as an ordinary status, and the form
  // body is not sent on to another address.
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
  // Nothing of a token call is kept by the system's cookie jar or sent to a server as a credential.
  DWORD noCookies = WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);
  // Set again on the request handle with what is left by now, since opening the session and
  // connection used some of the time.
  LimitWaits(request.get(), deadline);
  const wchar_t* headers = formBody ? L"Content-Type: application/x-www-form-urlencoded\r\nAccept: application/json\r\n"
                                    : L"Accept: application/json\r\n";
  // The head goes first, without the body: the body (codes, verifiers, tokens, secrets) is written
  // only once the connection's certificate passed our check.
  const DWORD bodySize = formBody ? static_cast<DWORD>(formBody->size()) : 0;
  // The total length already announces the body, so the server expects bodySize bytes after the
  // head although none are passed here. For a GET it is 0.
  if (!WinHttpSendRequest(request.get(), headers, static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, bodySize, 0)) {
    // A passed deadline takes precedence over the system's error code, so a call cut short by its
    // limit is reported as a timeout.
    answer.problem = deadline.Passed() ? TransportProblem(ERROR_WINHTTP_TIMEOUT) : TransportProblem(GetLastError());
    return answer;
  }
  // The certificate is known only once the handshake is done, so this has to come after the send
  // and before the first byte of the body is written.
  const certificates::CertificateVerdict verdict = CheckConnection(request.get(), parts.host, deadline);
  if (verdict != certificates::CertificateVerdict::kTrusted) {
    answer.problem = VerdictProblem(verdict);
    return answer;
  }
  DWORD written = 0;
  // A GET, or a POST with an empty form, skips the write and goes straight to receiving. A short
  // write counts as a failure, because the server would be left waiting for the rest of the
  // announced length.
  if ((bodySize > 0 &&
       (!WinHttpWriteData(request.get(), formBody->data(), bodySize, &written) || written != bodySize)) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    answer.problem = deadline.Passed() ? TransportProblem(ERROR_WINHTTP_TIMEOUT) : TransportProblem(GetLastError());
    return answer;
  }
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX)) {
    answer.problem = TransportProblem(GetLastError());
    return answer;
  }
  std::vector<char> chunk(16384);
  for (;;) {
    // The timeouts bound each read separately, so a server that trickles bytes could outlast the
    // deadline without this check on every round.
    if (deadline.Passed()) {
      answer.problem = TransportProblem(ERROR_WINHTTP_TIMEOUT);
      WipeSecret(answer.body);
      return answer;
    }
    DWORD read = 0;
    if (!WinHttpReadData(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read)) {
      answer.problem = TransportProblem(GetLastError());
      WipeSecret(answer.body);
      return answer;
    }
    if (read == 0) break;
    // Tested before appending, so the body never grows past the limit: exactly 262144 bytes are
    // accepted, one more drops the whole answer.
    if (answer.body.size() + read > kMaxAnswerBytes) {
      answer.problem = "the provider's answer is too long";
      WipeSecret(answer.body);
      return answer;
    }
    answer.body.append(chunk.data(), read);
  }
  SecureZeroMemory(chunk.data(), chunk.size());
  // Set only when the whole body was read. It says nothing about success: a 400 or 500 from the
  // provider is answered too, and the caller has to look at status.
  answer.answered = true;
  answer.status = static_cast<int>(status);
  return answer;
}

}  // namespace

// Covers the bodies that were returned. Declaring a destructor also leaves the type without an
// implicit move, so std::move on an answer copies the body, and each copy wipes its own.
HttpsAnswer::~HttpsAnswer() { WipeSecret(body); }

HttpsAnswer HttpsGet(const std::string& url, const Deadline& deadline) {
  return Request(url, L"GET", nullptr, deadline);
}

// An empty formBody is still a POST with the form content type, because Request tells the two
// kinds of call apart by the pointer and not by the length.
HttpsAnswer HttpsPostForm(const std::string& url, const std::string& formBody, const Deadline& deadline) {
  return Request(url, L"POST", &formBody, deadline);
}

}  // namespace signin
