// How a watch takes its connection out of the session that logged in: what the server sent past
// the last answer the session read stays with the stream for the hub, however the bytes came; and
// plain text behind a STARTTLS go-ahead is refused as the session itself refuses it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "held_connection.h"
#include "imap_session.h"
#include "memory_stream.h"

namespace {

using pop3::Failure;

const std::string kLogin =
    "* OK [CAPABILITY IMAP4rev1 IDLE] ready\r\n"
    "P1 OK Logged in\r\n"
    "* CAPABILITY IMAP4rev1 IDLE\r\n"
    "P2 OK done\r\n"
    "* 3 EXISTS\r\n"
    "* 1 FETCH (X {4}\r\nab\r\n)\r\n"
    "* OK [UIDVALIDITY 7] ok\r\n"
    "P3 OK [READ-ONLY] done\r\n";

Failure OpenAndExamine(watch::HoldingConnector& connector, std::unique_ptr<imap::Session>& session) {
  const pop3::Account account{"mail.example.org", "user", "secret", 143};
  const pop3::Deadline deadline(std::chrono::seconds(10));
  std::vector<std::string> tags;
  if (Failure failure = imap::Session::Open(connector, account, deadline, nullptr, session,
                                            {imap::CommandText("EXAMINE INBOX")}, &tags);
      failure != Failure::kNone) {
    return failure;
  }
  imap::Status examined;
  if (Failure failure = session->Await(tags.at(0), {}, examined); failure != Failure::kNone) return failure;
  return examined.Ok() ? Failure::kNone : Failure::kCommandRefused;
}

TEST(HeldConnection, BytesPastTheExamineStayForTheHubHoweverTheyCame) {
  const std::string after = "* 4 EXISTS\r\n+ idling\r\n";
  for (std::size_t chunk : {0u, 1u, 5u, 64u}) {
    SCOPED_TRACE(chunk);
    maillib_test::MemoryConnector memory({kLogin + after},
                                         chunk ? std::vector<std::size_t>{chunk} : std::vector<std::size_t>{});
    watch::HoldingConnector holding(memory);
    std::unique_ptr<imap::Session> session;
    ASSERT_EQ(OpenAndExamine(holding, session), Failure::kNone);
    EXPECT_TRUE(session->ServerCapabilities().idle);
    session.reset();
    std::shared_ptr<watch::HeldConnection> held = holding.Take();
    ASSERT_TRUE(held && held->stream);
    // What the session did not take, then the stream itself.
    std::string rest = held->held;
    char buffer[256];
    std::size_t received = 0;
    while (held->stream->Read(buffer, sizeof buffer, received) == Failure::kNone) rest.append(buffer, received);
    EXPECT_EQ(rest, after);
  }
}

TEST(HeldConnection, PlainTextBehindTheStartTlsGoAheadIsRefused) {
  maillib_test::MemoryConnector memory(
      {"* OK [CAPABILITY IMAP4rev1 STARTTLS IDLE] ready\r\nP1 OK begin TLS\r\n* 9 EXISTS\r\n<TLS>"});
  watch::HoldingConnector holding(memory);
  std::unique_ptr<imap::Session> session;
  EXPECT_EQ(OpenAndExamine(holding, session), Failure::kProtocolError);
}

}  // namespace
