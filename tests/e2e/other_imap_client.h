// Another mail client on the same mailbox: a plain IMAP session (the Dovecot without TLS, which shares
// the mail folders with the one the docklet watches) that reads and changes messages the way a user's
// mail program does.
#pragma once
#include <winsock2.h>

#include <string>

class OtherImapClient {
 public:
  OtherImapClient(int port, const std::string& user, const std::string& password) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    DWORD timeout = 10000;
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    if (ReadLine().rfind("* OK", 0) != 0) return;
    ready_ = Command("LOGIN \"" + user + "\" \"" + password + "\"") && Command("SELECT INBOX");
  }
  ~OtherImapClient() {
    if (ready_) Command("LOGOUT");
    closesocket(socket_);
    WSACleanup();
  }
  OtherImapClient(const OtherImapClient&) = delete;
  OtherImapClient& operator=(const OtherImapClient&) = delete;

  bool Ready() const { return ready_; }

  // Sends one tagged command and reads up to its tagged answer; true for OK.
  bool Command(const std::string& command) {
    const std::string tag = "t" + std::to_string(++tags_);
    const std::string line = tag + " " + command + "\r\n";
    if (send(socket_, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size())) return false;
    for (;;) {
      const std::string answer = ReadLine();
      if (answer.empty()) return false;
      if (answer.rfind(tag + " ", 0) == 0) return answer.rfind(tag + " OK", 0) == 0;
    }
  }

 private:
  std::string ReadLine() {
    std::string line;
    char c = 0;
    while (recv(socket_, &c, 1, 0) == 1) {
      line += c;
      if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return line;
    }
    return std::string();
  }

  SOCKET socket_ = INVALID_SOCKET;
  bool ready_ = false;
  int tags_ = 0;
};
