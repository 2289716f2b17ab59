// The mail library decodes on several threads at once (several docklets, a check while the previewer
// fetches): the decoding keeps no shared state. Runs under ThreadSanitizer in the native build.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "message_text.h"

namespace mail_message {
namespace {

TEST(ConcurrentDecoding, GivesTheSameResultsOnEveryThread) {
  const std::string header =
      "From: =?utf-8?Q?J=C3=B6rg?= <j@example.com>\r\nSubject: =?Shift_JIS?B?k/qWe4zq?= =?koi8-r?B?8NLJ18XU?=\r\n";
  const std::string message = header +
                              "Content-Type: multipart/alternative; boundary=b\r\n\r\n--b\r\nContent-Type: text/html; "
                              "charset=EUC-JP\r\n\r\n<p>\xC6\xFC\xCB\xDC &eacute;</p>\r\n--b--\r\n";
  const std::string line = DisplayLine(header);
  const std::string text = ReadableText(message, false);
  const std::string ansi = Utf8ToAnsi(text);

  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (DisplayLine(header) != line || ReadableText(message, false) != text || Utf8ToAnsi(text) != ansi) {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : mismatches) EXPECT_EQ(count, 0);
  EXPECT_NE(text.find("日本 é"), std::string::npos) << text;
}

}  // namespace
}  // namespace mail_message
