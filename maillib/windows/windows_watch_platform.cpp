#include "windows_watch_platform.h"

#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "guarded.h"
#include "select_poller.h"
#include "win_resources.h"
#include "windows_connector.h"
#include "winsock_startup.h"

namespace maillib {
namespace {

// Winsock stays started while a worker connects.
class WatchConnector : public pop3::Connector {
 public:
  explicit WatchConnector(pop3::ConnectionAbort& abort) : connector_(kIoTimeoutMs, &abort) {}
  pop3::Failure Connect(const std::string& host, int port, bool implicitTls, const pop3::Deadline& deadline,
                        std::unique_ptr<pop3::Stream>& stream) override {
    if (!winsock_.Started()) return pop3::Failure::kUnreachable;
    return connector_.Connect(host, port, implicitTls, deadline, stream);
  }

 private:
  WinsockStartup winsock_;
  WindowsConnector connector_;
};

}  // namespace

std::unique_ptr<watch::Poller> WindowsWatchPlatform::MakePoller() { return MakeSelectPoller(); }

std::unique_ptr<pop3::Connector> WindowsWatchPlatform::MakeConnector(pop3::ConnectionAbort& abort) {
  return std::make_unique<WatchConnector>(abort);
}

void WindowsWatchPlatform::Post(void* target, unsigned message, int watch, long what) {
  // A window that is gone makes the post fail, which is all that happens then.
  PostMessageA(static_cast<HWND>(target), message, static_cast<WPARAM>(watch), static_cast<LPARAM>(what));
}

namespace {

DWORD WINAPI RunBody(void* parameter) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
  Guarded("watch thread", [&] { (*body)(); });
  return 0;
}

}  // namespace

// A system thread whose handle is closed at once: the C++ runtime's threads keep the handles of ended
// detached threads around for reuse, which shows as handles left behind after the watches end.
bool WindowsWatchPlatform::StartThread(std::function<void()> body) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  win::UniqueHandle thread(CreateThread(nullptr, 0, &RunBody, owned.get(), 0, nullptr));
  if (!thread) return false;
  owned.release();  // the thread's now
  return true;
}

}  // namespace maillib
