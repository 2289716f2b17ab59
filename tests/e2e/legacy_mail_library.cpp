// A mail library of the older kind, with CheckMail, GetMail and DeleteMail only (no identities): it
// hands every call to the real postwren.func, so the docklet's fallback by message number is tested
// against a real server.
#include <windows.h>

#include "mail_library_api.h"

namespace {

template <typename Fn>
Fn Real(const char* name) {
  static HMODULE library = LoadLibraryA(REAL_MAIL_LIBRARY);
  return library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

}  // namespace

extern "C" int __stdcall CheckMail(const char* host, const char* user, const char* password, int port, char* lines,
                                   int linesSize) {
  auto real = Real<mail_library_api::CheckMailFn>("CheckMail");
  return real ? real(host, user, password, port, lines, linesSize) : -1;
}

extern "C" int __stdcall GetMail(const char* host, const char* user, const char* password, int port, int number,
                                 char* text, int textSize) {
  auto real = Real<mail_library_api::GetMailFn>("GetMail");
  return real ? real(host, user, password, port, number, text, textSize) : -1;
}

extern "C" int __stdcall DeleteMail(const char* host, const char* user, const char* password, int port, int number) {
  auto real = Real<mail_library_api::DeleteMailFn>("DeleteMail");
  return real ? real(host, user, password, port, number) : -1;
}
