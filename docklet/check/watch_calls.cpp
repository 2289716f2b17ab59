#include "watch_calls.h"

namespace {

WatchState StateOf(int status) {
  switch (status) {
    case mail_library_api::kWatchPushing:
      return WatchState::kPushing;
    case mail_library_api::kWatchConnecting:
      return WatchState::kConnecting;
    case mail_library_api::kWatchNotAvailable:
      return WatchState::kNotAvailable;
    case mail_library_api::kWatchLoginRefused:
      return WatchState::kLoginRefused;
    default:
      return WatchState::kUnknown;
  }
}

}  // namespace

WatchCalls LibraryWatchCalls(const MailLibrary& library, HWND notifyWindow, UINT message) {
  if (!library.CanWatch() || !notifyWindow)
    return {[](const WatchLogin&) { return 0; }, [](int) {}, [](int) {}, [](int) { return WatchState::kUnknown; }};
  const auto watchMail = library.watchMail;
  const auto stopWatch = library.stopWatch;
  const auto renewWatch = library.renewWatch;
  const auto watchStatus = library.watchStatus;
  return {
      [=](const WatchLogin& login) {
        return watchMail(login.host.c_str(), login.username.c_str(), login.password.c_str(), login.port, notifyWindow,
                         message);
      },
      [=](int watch) { stopWatch(watch); },
      [=](int watch) { renewWatch(watch); },
      [=](int watch) { return StateOf(watchStatus(watch, nullptr, 0)); },
  };
}
