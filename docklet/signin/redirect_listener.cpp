#include "redirect_listener.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "token_answer.h"
#include "win_resources.h"

namespace signin {
namespace {

struct Connection {
  win::UniqueHandle event;  // before the socket, so that the socket (which signals it) closes first
  win::UniqueSocket socket;
  std::string head;
  ULONGLONG giveUpAt = 0;
  ~Connection() { WipeSecret(head); }
};

void SendAll(SOCKET socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int n = send(socket, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// The whole answer in one go, then the end of the connection: the browser shows the page and never
// comes back on this connection.
void Answer(Connection& connection, const RedirectVerdict& verdict) {
  WSAEventSelect(connection.socket.get(), nullptr, 0);
  u_long blocking = 0;
  ioctlsocket(connection.socket.get(), FIONBIO, &blocking);
  DWORD sendTimeout = 2000;
  setsockopt(connection.socket.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeout),
             sizeof sendTimeout);
  const char* reason = verdict.status == 200 ? "OK" : verdict.status == 400 ? "Bad Request" : "Not Found";
  const std::string page = RedirectPage(verdict);
  SendAll(connection.socket.get(),
          "HTTP/1.1 " + std::to_string(verdict.status) + " " + reason +
              "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
              "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page);
  shutdown(connection.socket.get(), SD_SEND);
}

// Reads what arrived; true once the request head is complete (or the connection can be given up).
bool ReadMore(Connection& connection, bool& failed) {
  char buffer[2048];
  for (;;) {
    const int n = recv(connection.socket.get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      connection.head.append(buffer, static_cast<std::size_t>(n));
      SecureZeroMemory(buffer, sizeof buffer);
      if (connection.head.find("\r\n\r\n") != std::string::npos) return true;
      if (connection.head.size() > RedirectListener::kMaxRequestHeadBytes) {
        failed = true;
        return true;
      }
      continue;
    }
    if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK) failed = true;
    return failed;
  }
}

}  // namespace

RedirectListener::RedirectListener() = default;

RedirectListener::~RedirectListener() { Close(); }

void RedirectListener::Close() {
  socket_.reset();
  if (winsockStarted_) WSACleanup();
  winsockStarted_ = false;
}

bool RedirectListener::Open() {
  WSADATA data;
  winsockStarted_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  if (!winsockStarted_) return false;
  socket_.reset(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
  if (!socket_) return false;
  // Nobody else may take the port while it is ours.
  BOOL exclusive = TRUE;
  setsockopt(socket_.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(socket_.get(), 8) != 0)
    return false;
  int size = sizeof address;
  if (getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  port_ = ntohs(address.sin_port);
  return true;
}

RedirectListener::Ending RedirectListener::Wait(const std::string& state, const ProviderEndpoints& provider,
                                                HANDLE cancel, const Deadline& deadline, RedirectVerdict& verdict) {
  struct Closing {
    RedirectListener* listener;
    ~Closing() { listener->Close(); }
  } closing{this};
  if (!socket_) return Ending::kFailed;
  const win::UniqueHandle acceptEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!acceptEvent || WSAEventSelect(socket_.get(), acceptEvent.get(), FD_ACCEPT) != 0) return Ending::kFailed;
  std::vector<std::unique_ptr<Connection>> connections;
  // Reads what connection INDEX has and answers a complete request; true when that was the redirect.
  const auto serve = [&](std::size_t index) {
    Connection& connection = *connections[index];
    bool failed = false;
    if (!ReadMore(connection, failed)) return false;
    if (!failed) {
      RedirectVerdict judged = JudgeRedirect(connection.head, state, provider);
      Answer(connection, judged);
      if (judged.kind != RedirectVerdict::Kind::kIgnore) {
        verdict = std::move(judged);
        return true;
      }
    }
    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
    return false;
  };
  // Takes every waiting connection, reading each at once: its request may have come before its event
  // was chosen. True when one of them was the redirect.
  const auto acceptWaiting = [&] {
    for (;;) {
      win::UniqueSocket accepted(accept(socket_.get(), nullptr, nullptr));
      if (!accepted) return false;
      if (connections.size() >= kMaxConnections) continue;  // closed at once
      auto connection = std::make_unique<Connection>();
      connection->event.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
      if (!connection->event || WSAEventSelect(accepted.get(), connection->event.get(), FD_READ | FD_CLOSE) != 0)
        continue;
      connection->socket = std::move(accepted);
      connection->giveUpAt = GetTickCount64() + kConnectionMilliseconds;
      connections.push_back(std::move(connection));
      if (serve(connections.size() - 1)) return true;
    }
  };
  for (;;) {
    // Connections that said nothing in time are dropped; the wait takes the nearest end.
    const ULONGLONG now = GetTickCount64();
    DWORD wait = Remaining(deadline);
    if (wait == 0) return Ending::kTimedOut;
    for (auto it = connections.begin(); it != connections.end();) {
      if ((*it)->giveUpAt <= now) {
        it = connections.erase(it);
        continue;
      }
      wait = std::min<DWORD>(wait, static_cast<DWORD>((*it)->giveUpAt - now));
      ++it;
    }
    wait = std::min(wait, kSweepMilliseconds);
    std::vector<HANDLE> events = {cancel, acceptEvent.get()};
    for (const auto& connection : connections) events.push_back(connection->event.get());
    const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, wait);
    if (woken == WAIT_OBJECT_0) return Ending::kCancelled;
    if (woken == WAIT_FAILED) return Ending::kFailed;
    if (woken == WAIT_OBJECT_0 + 1) {
      if (acceptWaiting()) return Ending::kAnswered;
      continue;
    }
    if (woken == WAIT_TIMEOUT) {
      // Under Wine a network event is now and then never signalled (a browser's request then waits
      // unanswered until it gives up): look at every socket once in a while all the same.
      if (acceptWaiting()) return Ending::kAnswered;
      for (std::size_t index = connections.size(); index-- > 0;)
        if (serve(index)) return Ending::kAnswered;
      continue;
    }
    const std::size_t index = woken - WAIT_OBJECT_0 - 2;
    if (index < connections.size() && serve(index)) return Ending::kAnswered;
  }
}

}  // namespace signin
