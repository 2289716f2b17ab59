// The TLS channel's state machine against a scripted stand-in for the security-support calls and a
// scripted server: what no test server here can make Schannel do (TLS 1.3 post-handshake messages, a
// renegotiation the server starts, credentials the system does not take).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tls_channel.h"

// After the Windows headers tls_channel.h brings.
#include <schannel.h>

namespace {

using pop3::Failure;

// A server that speaks only when the client has said what it waits for: `chunk` is handed out once
// the client has sent `after`. A read with nothing to hand out is the server waiting: kTimedOut here,
// where the real call would wait until its deadline.
class ScriptedServer : public maillib::ByteTransport {
 public:
  void Then(std::string after, std::string chunk) { chunks_.push_back({std::move(after), std::move(chunk)}); }
  Failure Receive(char* data, std::size_t capacity, std::size_t& received) override {
    received = 0;
    if (chunks_.empty() || sent_.find(chunks_.front().after) == std::string::npos) return Failure::kTimedOut;
    std::string chunk = chunks_.front().chunk;
    chunks_.pop_front();
    EXPECT_LE(chunk.size(), capacity);
    std::memcpy(data, chunk.data(), chunk.size());
    received = chunk.size();
    return Failure::kNone;
  }
  Failure SendAll(const char* data, std::size_t size) override {
    sent_.append(data, size);
    return Failure::kNone;
  }
  const std::string& Sent() const { return sent_; }
  bool AllSent() const { return chunks_.empty(); }

 private:
  struct Chunk {
    std::string after;
    std::string chunk;
  };
  std::deque<Chunk> chunks_;
  std::string sent_;
};

// One expected call: the input bytes it takes (the input must begin with them; with fewer bytes the
// call answers SEC_E_INCOMPLETE_MESSAGE and stays expected), its status and what it gives back (the
// token to send, or the plaintext). Input past `takes` comes back as SECBUFFER_EXTRA.
struct Step {
  enum class Call { kInitialize, kDecrypt };
  Call call;
  std::string takes;
  SECURITY_STATUS status;
  std::string gives;
};

class ScriptedCalls : public maillib::SecurityCalls {
 public:
  explicit ScriptedCalls(std::vector<Step> steps, bool takesModernCredentials = true)
      : steps_(steps.begin(), steps.end()), takesModern_(takesModernCredentials) {}
  ~ScriptedCalls() override { EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected calls were not made"; }

  SECURITY_STATUS AcquireCredentials(void* authData, CredHandle& credentials) override {
    DWORD version = *static_cast<DWORD*>(authData);
    credentialVersions.push_back(version);
    if (version == SCH_CREDENTIALS_VERSION && !takesModern_) return SEC_E_UNKNOWN_CREDENTIALS;
    credentials.dwLower = credentials.dwUpper = static_cast<ULONG_PTR>(credentialVersions.size());
    return SEC_E_OK;
  }
  void FreeCredentials(CredHandle&) override { ++freedCredentials; }
  SECURITY_STATUS InitializeContext(CredHandle& credentials, CtxtHandle* context, wchar_t* target, ULONG,
                                    SecBufferDesc* input, CtxtHandle* newContext, SecBufferDesc* output,
                                    ULONG&) override {
    EXPECT_EQ(context == nullptr, newContext != nullptr);
    targets.emplace_back(target ? target : L"");
    credentialsUsed.push_back(credentials.dwLower);
    if (newContext) newContext->dwLower = newContext->dwUpper = 7;
    SecBuffer* in = input ? input->pBuffers : nullptr;
    SECURITY_STATUS status = Take(Step::Call::kInitialize, in);
    if (status == SEC_E_INCOMPLETE_MESSAGE || status == SEC_E_INTERNAL_ERROR) return status;
    if (!given_.empty()) {
      char* token = new char[given_.size()];
      std::memcpy(token, given_.data(), given_.size());
      output->pBuffers[0].pvBuffer = token;
      output->pBuffers[0].cbBuffer = static_cast<unsigned long>(given_.size());
    }
    return status;
  }
  SECURITY_STATUS Decrypt(CtxtHandle&, SecBufferDesc& message) override {
    SECURITY_STATUS status = Take(Step::Call::kDecrypt, message.pBuffers);
    if (status == SEC_E_INCOMPLETE_MESSAGE || status == SEC_E_INTERNAL_ERROR) return status;
    SecBuffer extra = message.pBuffers[1];
    message.pBuffers[0] = {0, SECBUFFER_STREAM_HEADER, nullptr};
    message.pBuffers[1] = {static_cast<unsigned long>(given_.size()), SECBUFFER_DATA, given_.data()};
    message.pBuffers[2] = {0, SECBUFFER_STREAM_TRAILER, nullptr};
    message.pBuffers[3] = extra;
    return status;
  }
  SECURITY_STATUS Encrypt(CtxtHandle&, SecBufferDesc& message) override {
    static_cast<char*>(message.pBuffers[0].pvBuffer)[0] = '<';
    static_cast<char*>(message.pBuffers[2].pvBuffer)[0] = '>';
    return SEC_E_OK;
  }
  SECURITY_STATUS QueryStreamSizes(CtxtHandle&, SecPkgContext_StreamSizes& sizes) override {
    sizes = {1, 1, 64, 4, 16};
    return SEC_E_OK;
  }
  void DeleteContext(CtxtHandle&) override { ++deletedContexts; }
  void FreeBuffer(void* buffer) override { delete[] static_cast<char*>(buffer); }

  std::vector<DWORD> credentialVersions;
  std::vector<std::wstring> targets;       // per InitializeSecurityContext call
  std::vector<ULONG_PTR> credentialsUsed;  // likewise
  int freedCredentials = 0;
  int deletedContexts = 0;

 private:
  // Checks the call against the next step; on success, the second input buffer says what is left over.
  SECURITY_STATUS Take(Step::Call call, SecBuffer* in) {
    if (steps_.empty() || steps_.front().call != call) {
      ADD_FAILURE() << "unexpected "
                    << (call == Step::Call::kInitialize ? "InitializeSecurityContext" : "DecryptMessage");
      return SEC_E_INTERNAL_ERROR;
    }
    const Step step = steps_.front();
    const std::string input =
        in && in[0].pvBuffer ? std::string(static_cast<char*>(in[0].pvBuffer), in[0].cbBuffer) : "";
    if (input.size() < step.takes.size()) return SEC_E_INCOMPLETE_MESSAGE;
    EXPECT_EQ(input.substr(0, step.takes.size()), step.takes);
    steps_.pop_front();
    given_ = step.gives;
    if (in) {
      const std::size_t left = input.size() - step.takes.size();
      in[1] = left > 0 ? SecBuffer{static_cast<unsigned long>(left), SECBUFFER_EXTRA,
                                   static_cast<char*>(in[0].pvBuffer) + step.takes.size()}
                       : SecBuffer{0, SECBUFFER_EMPTY, nullptr};
    }
    return step.status;
  }

  std::deque<Step> steps_;
  bool takesModern_;
  std::string given_;
};

constexpr auto kInit = Step::Call::kInitialize;
constexpr auto kDecrypt = Step::Call::kDecrypt;

std::string ReadAll(maillib::TlsChannel& channel, std::size_t size, Failure expected = Failure::kNone) {
  std::string text;
  char buffer[256];
  while (text.size() < size) {
    std::size_t received = 0;
    Failure failure = channel.Read(buffer, sizeof buffer, received);
    if (failure != Failure::kNone) {
      EXPECT_EQ(failure, expected);
      return text;
    }
    text.append(buffer, received);
  }
  EXPECT_EQ(expected, Failure::kNone);
  return text;
}

TEST(TlsChannel, HandshakeOverRecordsSplitAcrossReadsThenData) {
  ScriptedServer server;
  server.Then("hello", "SER");
  server.Then("hello",
              "VER"
              "data1");
  ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"},
                       {kInit, "SERVER", SEC_E_OK, "finished"},
                       {kDecrypt, "data1", SEC_E_OK, "+OK hi\r\n"}});
  {
    maillib::TlsChannel channel(server, calls);
    ASSERT_EQ(channel.Open("mail.example.org"), Failure::kNone);
    EXPECT_EQ(ReadAll(channel, 8), "+OK hi\r\n");
    ASSERT_EQ(channel.Write("QUIT\r\n", 6), Failure::kNone);
  }
  EXPECT_EQ(server.Sent(), "hellofinished<QUIT\r\n>");
  EXPECT_EQ(calls.deletedContexts, 1);
  EXPECT_EQ(calls.freedCredentials, 1);
}

TEST(TlsChannel, Tls13PostHandshakeMessagesGoToTheHandshakeWithTheExtraBytes) {
  ScriptedServer server;
  server.Then("hello", "S");
  // A session ticket, then a key update that needs the client's own key update, then data.
  server.Then("hello",
              "TICKET"
              "UPDATE"
              "data");
  ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"},
                       {kInit, "S", SEC_E_OK, ""},
                       {kDecrypt, "", SEC_I_RENEGOTIATE, ""},
                       {kInit, "TICKET", SEC_E_OK, ""},
                       {kDecrypt, "", SEC_I_RENEGOTIATE, ""},
                       {kInit, "UPDATE", SEC_E_OK, "my-update"},
                       {kDecrypt, "data", SEC_E_OK, "+OK\r\n"}});
  maillib::TlsChannel channel(server, calls);
  ASSERT_EQ(channel.Open("mail.example.org"), Failure::kNone);
  EXPECT_EQ(ReadAll(channel, 5), "+OK\r\n");
  EXPECT_EQ(server.Sent(), "hellomy-update");
}

TEST(TlsChannel, ARenegotiationTheServerStartsIsAnsweredBeforeReadingOn) {
  ScriptedServer server;
  server.Then("hello", "S");
  server.Then("hello", "HELLO-REQUEST");
  // The server says nothing more until the client's new hello has arrived.
  server.Then("hello-again",
              "S2"
              "data");
  ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"},
                       {kInit, "S", SEC_E_OK, ""},
                       {kDecrypt, "HELLO-REQUEST", SEC_I_RENEGOTIATE, ""},
                       {kInit, "", SEC_I_CONTINUE_NEEDED, "hello-again"},
                       {kInit, "S2", SEC_E_OK, "finished-again"},
                       {kDecrypt, "data", SEC_E_OK, "+OK\r\n"}});
  maillib::TlsChannel channel(server, calls);
  ASSERT_EQ(channel.Open("mail.example.org"), Failure::kNone);
  EXPECT_EQ(ReadAll(channel, 5), "+OK\r\n");
  EXPECT_EQ(server.Sent(), "hellohello-againfinished-again");
  EXPECT_TRUE(server.AllSent());
}

TEST(TlsChannel, CredentialsFallBackToTheOlderStructureWhereTheSystemLacksTheNewOne) {
  for (bool takesModern : {true, false}) {
    SCOPED_TRACE(takesModern);
    ScriptedServer server;
    server.Then("hello", "S");
    ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"}, {kInit, "S", SEC_E_OK, ""}}, takesModern);
    maillib::TlsChannel channel(server, calls);
    ASSERT_EQ(channel.Open("mail.example.org"), Failure::kNone);
    EXPECT_EQ(channel.UsesModernCredentials(), takesModern);
    const std::vector<DWORD> expected = takesModern
                                            ? std::vector<DWORD>{SCH_CREDENTIALS_VERSION}
                                            : std::vector<DWORD>{SCH_CREDENTIALS_VERSION, SCHANNEL_CRED_VERSION};
    EXPECT_EQ(calls.credentialVersions, expected);
  }
}

TEST(TlsChannel, FailuresEndTheChannel) {
  {
    // A refused handshake still sends the alert the security calls made.
    ScriptedServer server;
    server.Then("hello", "BAD");
    ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"}, {kInit, "BAD", SEC_E_ILLEGAL_MESSAGE, "alert"}});
    maillib::TlsChannel channel(server, calls);
    EXPECT_EQ(channel.Open("mail.example.org"), Failure::kTlsFailed);
    EXPECT_EQ(server.Sent(), "helloalert");
  }
  {
    // The server's close_notify.
    ScriptedServer server;
    server.Then("hello", "S");
    server.Then("hello", "CLOSE");
    ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"},
                         {kInit, "S", SEC_E_OK, ""},
                         {kDecrypt, "CLOSE", SEC_I_CONTEXT_EXPIRED, ""}});
    maillib::TlsChannel channel(server, calls);
    ASSERT_EQ(channel.Open("mail.example.org"), Failure::kNone);
    ReadAll(channel, 1, Failure::kConnectionLost);
  }
  {
    // A server that stops in the middle of the handshake: the transport's timeout ends it.
    ScriptedServer server;
    ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"}});
    maillib::TlsChannel channel(server, calls);
    EXPECT_EQ(channel.Open("mail.example.org"), Failure::kTimedOut);
  }
}

TEST(TlsChannel, BufferedInputIsPlaintextNotHandedOutOrBytesNotDecrypted) {
  ScriptedServer server;
  // The first record arrives with the handshake's last flight; the second only when read for.
  server.Then("hello",
              "S"
              "data1");
  server.Then("hello", "data2");
  ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"},
                       {kInit, "S", SEC_E_OK, ""},
                       {kDecrypt, "data1", SEC_E_OK, "+OK one\r\n"},
                       {kDecrypt, "data2", SEC_E_OK, "+OK two\r\n"}});
  maillib::TlsChannel channel(server, calls);
  ASSERT_EQ(channel.Open("mail.example.org"), Failure::kNone);
  EXPECT_TRUE(channel.HasBufferedInput()) << "a record not yet decrypted";
  char part[4];
  std::size_t received = 0;
  ASSERT_EQ(channel.Read(part, sizeof part, received), Failure::kNone);
  EXPECT_EQ(std::string(part, received), "+OK ");
  EXPECT_TRUE(channel.HasBufferedInput()) << "plaintext not yet handed out";
  EXPECT_EQ(ReadAll(channel, 5), "one\r\n");
  EXPECT_FALSE(channel.HasBufferedInput()) << "the next record is still with the server";
  EXPECT_EQ(ReadAll(channel, 9), "+OK two\r\n");
  EXPECT_FALSE(channel.HasBufferedInput());
}

// Schannel finds a session to resume by the credentials handle and the target name: channels of one
// cache take the same handle and name the server alike, and the handle is released only when the
// last of them and the cache have let go.
TEST(TlsChannel, ChannelsOfOneCacheShareItsCredentialsUntilTheLastLetsGo) {
  ScriptedServer first;
  first.Then("hello", "S1");
  first.Then("keys", "S2");
  ScriptedServer second;
  second.Then("hello", "S");
  // A full handshake, then one as a resumed session goes.
  ScriptedCalls calls({{kInit, "", SEC_I_CONTINUE_NEEDED, "hello"},
                       {kInit, "S1", SEC_I_CONTINUE_NEEDED, "keys"},
                       {kInit, "S2", SEC_E_OK, ""},
                       {kInit, "", SEC_I_CONTINUE_NEEDED, "hello"},
                       {kInit, "S", SEC_E_OK, "finished"}});
  auto cache = std::make_unique<maillib::CredentialsCache>(calls);
  {
    maillib::TlsChannel channel(first, *cache);
    ASSERT_EQ(channel.Open("mail.example.org"), Failure::kNone);
    EXPECT_EQ(channel.HandshakeRoundTrips(), 2);
  }
  EXPECT_EQ(calls.freedCredentials, 0) << "the cache keeps them for the next connection";
  auto channel = std::make_unique<maillib::TlsChannel>(second, *cache);
  ASSERT_EQ(channel->Open("mail.example.org"), Failure::kNone);
  EXPECT_EQ(channel->HandshakeRoundTrips(), 1);
  cache.reset();
  EXPECT_EQ(calls.freedCredentials, 0) << "released while a channel still uses them";
  channel.reset();
  EXPECT_EQ(calls.freedCredentials, 1);
  EXPECT_EQ(calls.credentialVersions.size(), 1u) << "acquired once";
  EXPECT_EQ(calls.credentialsUsed, std::vector<ULONG_PTR>(5, calls.credentialsUsed.front()));
  EXPECT_EQ(calls.targets, std::vector<std::wstring>(5, L"mail.example.org"));
}

TEST(TlsChannel, TheSystemTakesOneOfTheCredentialStructures) {
  CredHandle credentials;
  bool modern = false;
  ASSERT_EQ(maillib::AcquireTlsCredentials(maillib::SystemSecurityCalls(), credentials, modern), SEC_E_OK);
  maillib::SystemSecurityCalls().FreeCredentials(credentials);
  RecordProperty("schannel_credentials", modern ? "SCH_CREDENTIALS" : "SCHANNEL_CRED");
  std::printf("this system takes %s\n", modern ? "SCH_CREDENTIALS" : "SCHANNEL_CRED only");
}

}  // namespace
