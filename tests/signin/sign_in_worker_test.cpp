// The sign-in worker: the result posted to the window that asked, a cancel that ends the wait, and an
// abandoned worker that posts nothing and leaves no listener behind.
#include <winsock2.h>

#include <gtest/gtest.h>

#include "sign_in_worker.h"
#include "signin_test_support.h"

using signin::SignInResult;
using signin::SignInWorker;
using namespace signin_test;

namespace {

constexpr UINT kDoneMessage = WM_APP + 7;

// A message-only window on this thread and the first kDoneMessage it got.
class ResultWindow {
 public:
  ResultWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
  ~ResultWindow() { DestroyWindow(window_); }
  HWND Handle() const { return window_; }
  // Pumps messages until the worker's message arrives (false after `milliseconds`).
  bool WaitForResult(DWORD milliseconds, MSG& got) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
      while (PeekMessageW(&got, window_, 0, 0, PM_REMOVE)) {
        if (got.message == kDoneMessage) return true;
        DispatchMessageW(&got);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
  }

 private:
  HWND window_;
};

class SignInWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installedBrowser = new BrowserInstalled(); }
  static void TearDownTestSuite() {
    delete installedBrowser;
    installedBrowser = nullptr;
  }
  static BrowserInstalled* installedBrowser;
};
BrowserInstalled* SignInWorkerTest::installedBrowser = nullptr;

bool Listening(int port) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  const bool connected = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  closesocket(s);
  WSACleanup();
  return connected;
}

}  // namespace

TEST_F(SignInWorkerTest, PostsItsResultToTheWindow) {
  ConfigureClient("worker-good", R"({"user": "oauth3@example.org"})");
  Browser::Next("follow");
  ResultWindow window;
  SignInWorker* worker =
      SignInWorker::Start(TestAccount("worker-good", "oauth3@example.org"), window.Handle(), kDoneMessage);
  ASSERT_NE(worker, nullptr);
  MSG got{};
  ASSERT_TRUE(window.WaitForResult(30000, got));
  EXPECT_EQ(reinterpret_cast<SignInWorker*>(got.lParam), worker);
  EXPECT_EQ(got.wParam, worker->Serial());
  EXPECT_EQ(worker->Result().outcome, SignInResult::Outcome::kSignedIn) << worker->Result().problem;
  EXPECT_FALSE(worker->Result().refreshToken.empty());
  EXPECT_EQ(worker->Account().clientId, "worker-good");
  worker->Abandon();
}

TEST_F(SignInWorkerTest, CancelEndsTheSignIn) {
  ConfigureClient("worker-cancel", "{}");
  Browser::Next("record");
  ResultWindow window;
  SignInWorker* worker =
      SignInWorker::Start(TestAccount("worker-cancel", "oauth3@example.org"), window.Handle(), kDoneMessage);
  ASSERT_NE(worker, nullptr);
  const std::string seen = Browser::WaitForLog();
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(Listening(RedirectPort(seen)));
  worker->Cancel();
  MSG got{};
  ASSERT_TRUE(window.WaitForResult(10000, got));
  EXPECT_EQ(worker->Result().outcome, SignInResult::Outcome::kCancelled);
  EXPECT_FALSE(Listening(RedirectPort(seen)));
  worker->Abandon();
}

TEST_F(SignInWorkerTest, AbandonedWorkerPostsNothingAndClosesTheListener) {
  ConfigureClient("worker-abandon", "{}");
  Browser::Next("record");
  ResultWindow window;
  SignInWorker* worker =
      SignInWorker::Start(TestAccount("worker-abandon", "oauth3@example.org"), window.Handle(), kDoneMessage);
  ASSERT_NE(worker, nullptr);
  const std::string seen = Browser::WaitForLog();
  ASSERT_FALSE(seen.empty());
  worker->Abandon();
  const ULONGLONG end = GetTickCount64() + 5000;
  while (Listening(RedirectPort(seen)) && GetTickCount64() < end) Sleep(50);
  EXPECT_FALSE(Listening(RedirectPort(seen)));
  MSG got{};
  EXPECT_FALSE(window.WaitForResult(1000, got));
}
