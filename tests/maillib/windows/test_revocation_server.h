// A revocation server the test runs itself on 127.0.0.1:<port>, where a test certificate's CRL
// distribution point names it (servers.env: own_crl_port, silent_crl_port): it answers every request
// with the CRL it was given, or, silent, takes each connection and never answers. Stop() (or the end
// of its scope) closes it; the port refuses from then on.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "winsock_resources.h"

namespace maillib_test {

class TestRevocationServer {
 public:
  // An empty `crl`: the silent kind.
  TestRevocationServer(int port, std::string crl) : crl_(std::move(crl)) {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!started_) return;
    listener_.reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!listener_ || bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_.get(), 16) != 0) {
      listener_.reset();
      return;
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~TestRevocationServer() {
    Stop();
    if (started_) WSACleanup();
  }
  TestRevocationServer(const TestRevocationServer&) = delete;
  TestRevocationServer& operator=(const TestRevocationServer&) = delete;

  bool Listening() const { return listener_.valid(); }
  // Connections taken so far (each one a request for the CRL).
  int Connections() const { return connections_.load(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    held_.clear();
    listener_.reset();
  }

 private:
  void Serve() {
    while (!stop_) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(listener_.get(), &readable);
      timeval wait{0, 50 * 1000};
      if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
      win::UniqueSocket connection(accept(listener_.get(), nullptr, nullptr));
      if (!connection) continue;
      ++connections_;
      if (crl_.empty()) {
        held_.push_back(std::move(connection));  // taken, never answered
        continue;
      }
      Answer(connection.get());
    }
  }
  // Reads the request up to its blank line, sends the CRL and closes.
  void Answer(SOCKET connection) {
    DWORD timeoutMs = 5000;
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int received = recv(connection, buffer, sizeof buffer, 0);
      if (received <= 0) return;
      request.append(buffer, static_cast<std::size_t>(received));
    }
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/pkix-crl\r\nContent-Length: " + std::to_string(crl_.size()) +
        "\r\nConnection: close\r\n\r\n" + crl_;
    send(connection, answer.data(), static_cast<int>(answer.size()), 0);
    shutdown(connection, SD_SEND);
  }

  std::string crl_;
  bool started_ = false;
  win::UniqueSocket listener_;
  std::vector<win::UniqueSocket> held_;  // the silent kind's connections, touched by its thread only until Stop
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace maillib_test
