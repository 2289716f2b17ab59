// Keeps Winsock started for the life of one library call (WSAStartup counts its callers, so calls on
// several threads each hold their own).
#pragma once

#include <winsock2.h>

namespace maillib {

class WinsockStartup {
 public:
  WinsockStartup() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockStartup() {
    if (started_) WSACleanup();
  }
  WinsockStartup(const WinsockStartup&) = delete;
  WinsockStartup& operator=(const WinsockStartup&) = delete;
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace maillib
