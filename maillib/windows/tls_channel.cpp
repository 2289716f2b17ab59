/*
 * Drives a TLS session over a byte transport through the security calls. Open runs the handshake
 * and learns the record sizes Write needs, so it must succeed before Read or Write. Received bytes
 * gather in incoming_, which the handshake and Read both consume: what one leaves over is where
 * the other starts. Read decrypts into plaintext_ and hands it out piecemeal, going back into the
 * handshake when the server asks for one, while Write encrypts and sends one record at a time.
 */
#include "tls_channel.h"

#include <schannel.h>

#include <algorithm>
#include <cstring>

#include "message/wide_text.h"

namespace maillib {
namespace {

using pop3::Failure;

// ISC_REQ_ALLOCATE_MEMORY is why each token has to go back through FreeBuffer, and
// ISC_REQ_MANUAL_CRED_VALIDATION leaves judging the certificate to the caller.
constexpr ULONG kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                ISC_REQ_MANUAL_CRED_VALIDATION;
// More than the largest TLS record with its header: a peer that needs more is broken.
constexpr std::size_t kMostIncoming = 64 * 1024;
// Handshake rounds the server may start after the first one (renegotiations, post-handshake messages)
// within one call; more is a server keeping the client busy.
constexpr int kMostHandshakeRounds = 1000;

}  // namespace

TlsChannel::~TlsChannel() {
  // Runs before the members are destroyed, so credentials_ is still held while the context goes.
  if (haveContext_) calls_.DeleteContext(context_);
}

// Appends to incoming_: the buffer grows to its limit, then shrinks to what arrived. With 100
// bytes held and 1400 received it ends at 1500; after a failure that received nothing it is back
// at 100.
Failure TlsChannel::ReceiveMore() {
  if (incoming_.size() >= kMostIncoming) return Failure::kTlsFailed;
  std::size_t old = incoming_.size();
  incoming_.resize(kMostIncoming);
  std::size_t received = 0;
  Failure failure = transport_.Receive(incoming_.data() + old, kMostIncoming - old, received);
  incoming_.resize(old + received);
  return failure;
}

Failure TlsChannel::SendToken(SecBuffer& token) {
  void* data = token.pvBuffer;
  // Cleared first so that the caller's buffer no longer points at memory freed below, which
  // happens whether or not the send succeeds.
  token.pvBuffer = nullptr;
  if (!data) return Failure::kNone;
  if (token.cbBuffer > 0) sentSinceWait_ = true;
  Failure sent =
      token.cbBuffer == 0 ? Failure::kNone : transport_.SendAll(static_cast<const char*>(data), token.cbBuffer);
  calls_.FreeBuffer(data);
  return sent;
}

Failure TlsChannel::Open(const std::string& host) {
  target_ = mail_message::BytesToWide(host, CP_ACP);
  credentials_ = shared_ ? shared_->Get() : TlsCredentials::Acquire(calls_);
  if (!credentials_) return Failure::kTlsFailed;
  if (Failure failure = Handshake(false); failure != Failure::kNone) return failure;
  // Write cuts its data by cbMaximumMessage; with zero its chunks would be empty and its loop
  // would not advance.
  if (calls_.QueryStreamSizes(context_, sizes_) != SEC_E_OK || sizes_.cbMaximumMessage == 0) {
    return Failure::kTlsFailed;
  }
  return Failure::kNone;
}

Failure TlsChannel::Handshake(bool serverStarted) {
  wchar_t* target = target_.empty() ? nullptr : &target_[0];
  ULONG attributes = 0;
  if (!serverStarted) {
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
    SECURITY_STATUS status = calls_.InitializeContext(credentials_->Handle(), nullptr, target, kContextFlags, nullptr,
                                                      &context_, &outDesc, attributes);
    // From here the destructor has a context to delete. The status is judged only after SendToken,
    // which also frees the token.
    if (status == SEC_I_CONTINUE_NEEDED) haveContext_ = true;
    Failure sent = SendToken(out);
    if (status != SEC_I_CONTINUE_NEEDED) return Failure::kTlsFailed;
    if (sent != Failure::kNone) return sent;
  }
  // After the client's hello the server speaks; a round the server began goes on from what it sent.
  bool needMore = !serverStarted;
  for (;;) {
    if (needMore) {
      // Counts only waits that follow a send in Open's handshake: a server flight that arrives in
      // three reads adds one, not three.
      if (sentSinceWait_ && !serverStarted) ++handshakeRoundTrips_;
      sentSinceWait_ = false;
      if (Failure failure = ReceiveMore(); failure != Failure::kNone) {
        // A connection that drops in mid-handshake counts as a TLS failure; a timeout is passed on
        // as it is.
        return failure == Failure::kConnectionLost ? Failure::kTlsFailed : failure;
      }
    }
    needMore = false;
    SecBuffer in[2] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
                       {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
    SecBuffer out[2] = {{0, SECBUFFER_TOKEN, nullptr}, {0, SECBUFFER_ALERT, nullptr}};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 2, out};
    SECURITY_STATUS status = calls_.InitializeContext(credentials_->Handle(), &context_, target, kContextFlags, &inDesc,
                                                      nullptr, &outDesc, attributes);
    if (out[1].pvBuffer) calls_.FreeBuffer(out[1].pvBuffer);
    // incoming_ is left whole, so the next step sees the same bytes with the new ones behind them.
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      needMore = true;
      continue;
    }
    // Even a failing step may carry an alert for the server; send what there is.
    Failure sent = SendToken(out[0]);
    if (FAILED(status)) return Failure::kTlsFailed;
    if (sent != Failure::kNone) return sent;
    // Goes round before incoming_ is trimmed and with needMore false, so the same input is offered
    // again without a read.
    if (status == SEC_I_INCOMPLETE_CREDENTIALS) continue;  // a client certificate asked for: we have none
    // What the step did not use stays for the next step, or is the first application data.
    if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0 && in[1].cbBuffer <= incoming_.size()) {
      // The unused bytes are the tail of the input: with 300 held and 40 extra, the first 260 are
      // erased.
      incoming_.erase(incoming_.begin(), incoming_.end() - static_cast<std::ptrdiff_t>(in[1].cbBuffer));
    } else {
      incoming_.clear();
    }
    if (status == SEC_E_OK) return Failure::kNone;
    if (status != SEC_I_CONTINUE_NEEDED) return Failure::kTlsFailed;
    // Leftover bytes may already hold the next message, so the transport is asked only when there
    // are none; waiting sooner could stall on a server that has said everything.
    if (incoming_.empty()) needMore = true;
  }
}

Failure TlsChannel::Read(char* data, std::size_t capacity, std::size_t& received) {
  received = 0;
  int handshakeRounds = 0;
  // A record can decrypt to nothing for the caller, as a handshake message does, so this repeats
  // until there is plaintext or a failure.
  while (plaintextBegin_ == plaintext_.size()) {
    plaintext_.clear();
    plaintextBegin_ = 0;
    if (incoming_.empty()) {
      if (Failure failure = ReceiveMore(); failure != Failure::kNone) return failure;
    }
    SecBuffer buffers[4] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = calls_.Decrypt(context_, desc);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (Failure failure = ReceiveMore(); failure != Failure::kNone) return failure;
      continue;
    }
    if (status == SEC_I_CONTEXT_EXPIRED) return Failure::kConnectionLost;  // the server's close_notify
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) return Failure::kTlsFailed;
    // Decryption works in place and the buffers point into incoming_, so plaintext and extra bytes
    // are both copied out before the swap replaces it.
    std::vector<char> extra;
    for (const SecBuffer& buffer : buffers) {
      if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer > 0) {
        const char* begin = static_cast<const char*>(buffer.pvBuffer);
        plaintext_.insert(plaintext_.end(), begin, begin + buffer.cbBuffer);
      } else if (buffer.BufferType == SECBUFFER_EXTRA && buffer.cbBuffer > 0) {
        const char* begin = static_cast<const char*>(buffer.pvBuffer);
        extra.assign(begin, begin + buffer.cbBuffer);
      }
    }
    incoming_.swap(extra);
    if (status == SEC_I_RENEGOTIATE) {
      // TLS 1.3: the extra bytes hold the post-handshake message; TLS 1.2: the server asked for a new
      // handshake and waits for the client's hello.
      if (++handshakeRounds > kMostHandshakeRounds) return Failure::kTlsFailed;
      // Must follow the swap, since the handshake takes its input from incoming_. Application data
      // it leaves there is decrypted on the next turn.
      if (Failure failure = Handshake(true); failure != Failure::kNone) return failure;
    }
  }
  // With 1000 bytes decrypted and a capacity of 400, three calls return 400, 400 and 200, and only
  // the fourth decrypts again.
  std::size_t take = std::min(capacity, plaintext_.size() - plaintextBegin_);
  std::memcpy(data, plaintext_.data() + plaintextBegin_, take);
  plaintextBegin_ += take;
  received = take;
  return Failure::kNone;
}

Failure TlsChannel::Write(const char* data, std::size_t size) {
  // If cbMaximumMessage is 16384, 40000 bytes go out as records of 16384, 16384 and 7232. A
  // failure partway leaves the earlier records sent.
  while (size > 0) {
    std::size_t chunk = std::min<std::size_t>(size, sizes_.cbMaximumMessage);
    outgoing_.resize(sizes_.cbHeader + chunk + sizes_.cbTrailer);
    std::memcpy(outgoing_.data() + sizes_.cbHeader, data, chunk);
    SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, outgoing_.data()},
                            {static_cast<unsigned long>(chunk), SECBUFFER_DATA, outgoing_.data() + sizes_.cbHeader},
                            {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, outgoing_.data() + sizes_.cbHeader + chunk},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    if (calls_.Encrypt(context_, desc) != SEC_E_OK) return Failure::kTlsFailed;
    // Summed from the buffers after encryption, because the trailer may come out shorter than the
    // room reserved for it.
    std::size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
    if (Failure failure = transport_.SendAll(outgoing_.data(), total); failure != Failure::kNone) return failure;
    data += chunk;
    size -= chunk;
  }
  return Failure::kNone;
}

}  // namespace maillib
