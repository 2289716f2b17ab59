/*
 * Probes a loopback port by connecting to it, and runs one whole sign-in with the scripted
 * browser, passing its refresh token to the caller's account.
 */
#include "winsock_resources.h"

#include "signin_test_support.h"

#include "sign_in_flow.h"
#include "win_resources.h"

namespace signin_test {

bool Listening(int port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  bool connected = false;
  {
    // The inner block destroys the socket before WSACleanup runs; closed after it, the handle
    // would outlive the Winsock use it depends on.
    const win::UniqueSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    connected = s && connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  WSACleanup();
  return connected;
}

::testing::AssertionResult SignInThroughBrowser(signin::SignInAccount& account, DWORD waitMilliseconds) {
  // Must precede RunSignIn: it deletes the previous run's browser log and leaves the instructions
  // for the coming one.
  Browser::Next("follow");
  // Nothing signals this event, so the sign-in is never cancelled from here.
  const win::UniqueHandle cancel(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const signin::SignInResult result = signin::RunSignIn(account, cancel.get(), waitMilliseconds);
  if (result.outcome != signin::SignInResult::Outcome::kSignedIn)
    return ::testing::AssertionFailure() << "the sign-in ended " << static_cast<int>(result.outcome) << ": "
                                         << result.problem;
  account.refreshToken = result.refreshToken;
  return ::testing::AssertionSuccess();
}

}  // namespace signin_test
