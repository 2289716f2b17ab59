// The sign-in worker: the result posted to the window that asked, a cancel that ends the wait, and an
// abandoned worker that posts nothing and leaves no listener behind.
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

class SignInWorkerTest : public WithTestBrowser<::testing::Test> {
 protected:
  // A worker of CLIENT's whose browser only notes the sign-in's URL, so that it waits for a redirect
  // that never comes; `port` is the one its listener waits on (0 when the browser noted none).
  SignInWorker* StartWaiting(const std::string& client, int& port) {
    ConfigureClient(client, "{}");
    Browser::Next("record");
    SignInWorker* worker =
        SignInWorker::Start(TestAccount(client, "oauth3@example.org"), window_.Handle(), kDoneMessage);
    port = worker ? RedirectPort(Browser::WaitForLog()) : 0;
    return worker;
  }

  ResultWindow window_;
};

}  // namespace

TEST_F(SignInWorkerTest, PostsItsResultToTheWindow) {
  ConfigureClient("worker-good", R"({"user": "oauth3@example.org"})");
  Browser::Next("follow");
  SignInWorker* worker =
      SignInWorker::Start(TestAccount("worker-good", "oauth3@example.org"), window_.Handle(), kDoneMessage);
  ASSERT_NE(worker, nullptr);
  MSG got{};
  ASSERT_TRUE(window_.WaitForResult(30000, got));
  EXPECT_EQ(reinterpret_cast<SignInWorker*>(got.lParam), worker);
  EXPECT_EQ(got.wParam, worker->Serial());
  EXPECT_EQ(worker->Result().outcome, SignInResult::Outcome::kSignedIn) << worker->Result().problem;
  EXPECT_FALSE(worker->Result().refreshToken.empty());
  EXPECT_EQ(worker->Account().clientId, "worker-good");
  worker->Abandon();
}

TEST_F(SignInWorkerTest, CancelEndsTheSignIn) {
  int port = 0;
  SignInWorker* worker = StartWaiting("worker-cancel", port);
  ASSERT_NE(worker, nullptr);
  ASSERT_NE(port, 0);
  EXPECT_TRUE(Listening(port));
  worker->Cancel();
  MSG got{};
  ASSERT_TRUE(window_.WaitForResult(10000, got));
  EXPECT_EQ(worker->Result().outcome, SignInResult::Outcome::kCancelled);
  EXPECT_FALSE(Listening(port));
  worker->Abandon();
}

TEST_F(SignInWorkerTest, AbandonedWorkerPostsNothingAndClosesTheListener) {
  int port = 0;
  SignInWorker* worker = StartWaiting("worker-abandon", port);
  ASSERT_NE(worker, nullptr);
  ASSERT_NE(port, 0);
  worker->Abandon();
  const ULONGLONG end = GetTickCount64() + 5000;
  while (Listening(port) && GetTickCount64() < end) Sleep(50);
  EXPECT_FALSE(Listening(port));
  MSG got{};
  EXPECT_FALSE(window_.WaitForResult(1000, got));
}
