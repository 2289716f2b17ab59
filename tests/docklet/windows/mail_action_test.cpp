// A Get or Delete worker always posts its result, also when the mail library call throws: the
// previewer keeps its actions disabled until that message arrives.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <new>

#include "mail_action.h"

namespace {

// Runs a mail action worker against two fake library functions, one that throws and one that
// answers, and checks the message and the result each leaves behind. Start gets the request, a
// message-only window and this message number; the test then polls the window and compares the
// message with the action it started.
constexpr UINT kDoneMessage = WM_APP + 7;

int __stdcall GetMailThatThrows(const char*, const char*, const char*, int, int, char*, int) { throw std::bad_alloc(); }

// The text has 14 characters, so strncpy ends it with a zero only when textSize is at least 15.
int __stdcall GetMailThatAnswers(const char*, const char*, const char*, int, int, char* text, int textSize) {
  std::strncpy(text, "Subject: hello", static_cast<std::size_t>(textSize));
  return 1;
}

struct WorkerCase {
  const char* name;
  mail_library_api::GetMailFn getMail;
  MailActionResult::Outcome outcome;
  const char* text;
};

TEST(MailActionWorker, PostsItsResultAlsoWhenTheLibraryCallThrows) {
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  for (const WorkerCase c :
       {WorkerCase{"throws", &GetMailThatThrows, MailActionResult::Outcome::kFailed, ""},
        WorkerCase{"answers", &GetMailThatAnswers, MailActionResult::Outcome::kDone, "Subject: hello"}}) {
    // Built anew for each case because it is moved into Start.
    MailActionRequest request;
    request.kind = MailActionRequest::Kind::kGet;
    request.number = 1;
    request.getMail = c.getMail;
    MailAction* action = MailAction::Start(std::move(request), window, kDoneMessage);
    ASSERT_NE(action, nullptr) << c.name;
    MSG message{};
    bool posted = false;
    // The time limit makes a worker that posts nothing fail the test instead of hanging it.
    for (DWORD start = GetTickCount(); !posted && GetTickCount() - start < 5000;) {
      if (PeekMessageA(&message, window, kDoneMessage, kDoneMessage, PM_REMOVE))
        posted = true;
      else
        Sleep(5);
    }
    ASSERT_TRUE(posted) << c.name << ": the worker posted nothing";
    EXPECT_EQ(message.wParam, action->Serial()) << c.name;
    EXPECT_EQ(message.lParam, reinterpret_cast<LPARAM>(action)) << c.name;
    EXPECT_EQ(action->Result().outcome, c.outcome) << c.name;
    EXPECT_EQ(action->Result().text, c.text) << c.name;
    // The result is read before this call, and the action isn't touched after it.
    action->Abandon();
  }
  DestroyWindow(window);
}

}  // namespace
