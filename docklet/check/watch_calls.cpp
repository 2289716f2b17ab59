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
    return {[](const WatchLogin&) { return 0; }, [](int) {}, [](int) {}, [](int) { return WatchState::kUnknown; },
            [](int, const std::string&) { return false; }};
  const auto watchMail = library.watchMail;
  const auto stopWatch = library.stopWatch;
  const auto renewWatch = library.renewWatch;
  const auto watchStatus = library.watchStatus;
  // Null when the library can't watch signed-in accounts: they then get no watch.
  const auto watchMailAs = library.watchMailAs;
  const auto renewWatchWith = library.renewWatchWith;
  return {
      [=](const WatchLogin& login) {
        if (!login.signedIn)
          return watchMail(login.host.c_str(), login.username.c_str(), login.secret.c_str(), login.port, notifyWindow,
                           message);
        if (!watchMailAs) return 0;
        const MailLogin record{static_cast<int>(sizeof(MailLogin)),
                               login.host.c_str(),
                               login.username.c_str(),
                               login.secret.c_str(),
                               login.port,
                               mail_library_api::kLoginBearerToken};
        return watchMailAs(&record, notifyWindow, message);
      },
      [=](int watch) { stopWatch(watch); },
      [=](int watch) { renewWatch(watch); },
      [=](int watch) { return StateOf(watchStatus(watch, nullptr, 0)); },
      [=](int watch, const std::string& secret) {
        return renewWatchWith && renewWatchWith(watch, secret.c_str()) == 1;
      },
  };
}
