// The exports of postwren.func. Each call runs a whole POP3 or IMAP session of its own (the host's
// scheme or the port chooses, see protocol_choice.h). Nothing throws past
// here: every export runs in the export guard, and the mail work inside it turns an exception into a
// failure with its reason, so every failure of CheckMail still reads as -1 with the reason in the buffer.
#include <winsock2.h>

#include <string>

#include "caller_buffers.h"
#include "export_support.h"
#include "guarded.h"
#include "identity_text.h"
#include "mail_library_api.h"
#include "message_text.h"
#include "tls_warm_up.h"

static_assert(pop3::kMaxIdentityText == mail_library_api::kMaxIdLength, "identities fit the callers' slots");

using mail_exports::CallAccount;
using mail_exports::MakeAccount;
using mail_exports::WithClient;

// Once loaded, the library stays loaded until the process ends. What it remembers about accounts then
// outlives docklet instances that come and go, and the static C++ runtime in it (libstdc++ with
// winpthreads) cannot leak its two handles per unload, as every -static C++ DLL of this toolchain does.
// Pinning only marks the module already being loaded; it loads nothing, so it is fine under the
// loader lock. Then TLS gets prepared while the docklet finishes its creation.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(instance), &pinned);
    maillib::StartTlsWarmUp();
  }
  return TRUE;
}

extern "C" int __stdcall CheckMail(const char* host, const char* user, const char* password, int port, char* lines,
                                   int linesSize) {
  return Guarded("CheckMail", -1, [&] {
    int count = -1;
    mail_exports::RunCheck("CheckMail", MakeAccount(host, user, password, port, pop3::LoginMethod::kPassword), lines,
                           linesSize, nullptr, 0, count);
    return count;
  });
}

extern "C" int __stdcall CheckMailIds(const char* host, const char* user, const char* password, int port, char* lines,
                                      int linesSize, char* ids, int idsSize) {
  return Guarded("CheckMailIds", -1, [&] {
    int count = -1;
    mail_exports::RunCheck("CheckMailIds", MakeAccount(host, user, password, port, pop3::LoginMethod::kPassword), lines,
                           linesSize, ids, idsSize, count);
    return count;
  });
}

extern "C" int __stdcall GetMail(const char* host, const char* user, const char* password, int port, int number,
                                 char* text, int textSize) {
  return Guarded("GetMail", 0, [&] {
    pop3::FetchResult result;
    const CallAccount call = MakeAccount(host, user, password, port, pop3::LoginMethod::kPassword);
    pop3::Failure failure = call.failure;
    if (failure == pop3::Failure::kNone && number < 1) failure = pop3::Failure::kBadSettings;
    if (failure == pop3::Failure::kNone) {
      const auto listed = static_cast<std::uint32_t>(number);
      failure =
          WithClient("GetMail", call.choice, [&](auto& client) { return client.Fetch(call.account, listed, result); });
    }
    if (failure != pop3::Failure::kNone) {
      pop3::WriteLine(pop3::ReasonText(failure), text, textSize);
      return 0;
    }
    pop3::WriteText(result.text, text, textSize, mail_message::AnsiCodePage());
    return 1;
  });
}

extern "C" int __stdcall DeleteMail(const char* host, const char* user, const char* password, int port, int number) {
  return Guarded("DeleteMail", 0, [&] {
    const CallAccount call = MakeAccount(host, user, password, port, pop3::LoginMethod::kPassword);
    if (number < 1 || call.failure != pop3::Failure::kNone) return 0;
    const auto listed = static_cast<std::uint32_t>(number);
    pop3::Failure failure =
        WithClient("DeleteMail", call.choice, [&](auto& client) { return client.Delete(call.account, listed); });
    return failure == pop3::Failure::kNone ? 1 : 0;
  });
}

extern "C" int __stdcall GetMailById(const char* host, const char* user, const char* password, int port, const char* id,
                                     char* text, int textSize) {
  return Guarded("GetMailById", -1, [&] {
    return mail_exports::ByIdentityResult(mail_exports::RunFetchById(
        "GetMailById", MakeAccount(host, user, password, port, pop3::LoginMethod::kPassword), id, text, textSize));
  });
}

extern "C" int __stdcall DeleteMailById(const char* host, const char* user, const char* password, int port,
                                        const char* id, char* reason, int reasonSize) {
  return Guarded("DeleteMailById", -1, [&] {
    return mail_exports::ByIdentityResult(mail_exports::RunDeleteById(
        "DeleteMailById", MakeAccount(host, user, password, port, pop3::LoginMethod::kPassword), id, reason,
        reasonSize));
  });
}
