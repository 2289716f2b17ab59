// The exports of postwren.func. Each call runs a whole POP3 or IMAP session of its own (the host's
// scheme or the port chooses, see protocol_choice.h). Nothing throws past
// here: every export runs in the export guard, and the mail work inside it turns an exception into a
// failure with its reason, so every failure of CheckMail still reads as -1 with the reason in the buffer.
#include <winsock2.h>

#include <exception>
#include <new>
#include <string>

#include "caller_buffers.h"
#include "guarded.h"
#include "identity_text.h"
#include "imap_client.h"
#include "mail_client.h"
#include "mail_library_api.h"
#include "message_text.h"
#include "protocol_choice.h"
#include "registry_tls_history.h"
#include "tls_warm_up.h"
#include "windows_connector.h"
#include "winsock_startup.h"

static_assert(pop3::kMaxIdentityText == mail_library_api::kMaxIdLength, "identities fit the callers' slots");

namespace {

// What the library remembers about accounts between calls, for the life of the process. IMAP
// accounts have their own: their identities and lines are of another kind.
pop3::AccountMemory& Memory() {
  static pop3::AccountMemory memory;
  return memory;
}
pop3::AccountMemory& ImapMemory() {
  static pop3::AccountMemory memory;
  return memory;
}

// The account and the protocol it speaks; kBadSettings or kUnknownProtocol when there is none.
pop3::Failure MakeAccount(const char* host, const char* user, const char* password, int port, pop3::Account& account,
                          imap::ProtocolChoice& choice) {
  if (!host || !user || !password) return pop3::Failure::kBadSettings;
  if (pop3::Failure failure = imap::ChooseProtocol(host, port, choice); failure != pop3::Failure::kNone) {
    return failure;
  }
  account.host = choice.host;
  account.user = user;
  account.password = password;
  account.port = port;
  account.implicitTls = choice.implicitTls;
  return pop3::Failure::kNone;
}

// Runs `call` with a client of the account's protocol (both take the same calls) and Winsock started.
// An exception (only bad_alloc is expected) becomes a failure the export can name, and is reported as
// the export guard reports one.
template <typename Call>
pop3::Failure WithClient(const char* exportName, const imap::ProtocolChoice& choice, Call call) {
  try {
    maillib::WinsockStartup winsock;
    if (!winsock.Started()) return pop3::Failure::kUnreachable;
    maillib::WindowsConnector connector;
    maillib::RegistryTlsHistory tlsHistory;
    if (choice.protocol == imap::Protocol::kImap) {
      imap::ImapClient client(connector, ImapMemory(), pop3::kCallBudget, &tlsHistory);
      return call(client);
    }
    pop3::MailClient client(connector, Memory(), pop3::kCallBudget, &tlsHistory);
    return call(client);
  } catch (const std::bad_alloc&) {
    guarded::ReportCaught(exportName, "std::bad_alloc");
    return pop3::Failure::kOutOfMemory;
  } catch (const std::exception& caught) {
    guarded::ReportCaught(exportName, caught.what());
    return pop3::Failure::kInternal;
  } catch (...) {
    guarded::ReportCaught(exportName, "an exception of unknown type");
    return pop3::Failure::kInternal;
  }
}

// CheckMail, and with `ids` CheckMailIds: the identities go beside the lines, in the same order.
int RunCheck(const char* exportName, const char* host, const char* user, const char* password, int port, char* lines,
             int linesSize, char* ids, int idsSize) {
  pop3::CheckResult result;
  pop3::Account account;
  imap::ProtocolChoice choice;
  pop3::Failure failure = MakeAccount(host, user, password, port, account, choice);
  if (failure == pop3::Failure::kNone) {
    std::size_t budget = lines && linesSize > 0 ? static_cast<std::size_t>(linesSize) : 0;
    failure = WithClient(exportName, choice, [&](auto& client) { return client.Check(account, budget, result); });
  }
  if (failure != pop3::Failure::kNone) {
    pop3::WriteLine(pop3::ReasonText(failure), lines, linesSize);
    pop3::WriteLines({}, ids, idsSize);
    return -1;
  }
  pop3::WriteLines(result.lines, lines, linesSize);
  pop3::WriteLines(result.ids, ids, idsSize);
  return static_cast<int>(result.count);
}

// The result of a call by identity: 1, 0 when no message has the identity, -1 otherwise with the
// reason in `reason`.
int ByIdentityResult(pop3::Failure failure, char* reason, int reasonSize) {
  if (failure == pop3::Failure::kNone) return 1;
  pop3::WriteLine(pop3::ReasonText(failure), reason, reasonSize);
  return failure == pop3::Failure::kMessageGone ? 0 : -1;
}

}  // namespace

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
  return Guarded("CheckMail", -1,
                 [&] { return RunCheck("CheckMail", host, user, password, port, lines, linesSize, nullptr, 0); });
}

extern "C" int __stdcall CheckMailIds(const char* host, const char* user, const char* password, int port, char* lines,
                                      int linesSize, char* ids, int idsSize) {
  return Guarded("CheckMailIds", -1,
                 [&] { return RunCheck("CheckMailIds", host, user, password, port, lines, linesSize, ids, idsSize); });
}

extern "C" int __stdcall GetMail(const char* host, const char* user, const char* password, int port, int number,
                                 char* text, int textSize) {
  return Guarded("GetMail", 0, [&] {
    pop3::FetchResult result;
    pop3::Account account;
    imap::ProtocolChoice choice;
    pop3::Failure failure = MakeAccount(host, user, password, port, account, choice);
    if (failure == pop3::Failure::kNone && number < 1) failure = pop3::Failure::kBadSettings;
    if (failure == pop3::Failure::kNone) {
      const auto listed = static_cast<std::uint32_t>(number);
      failure = WithClient("GetMail", choice, [&](auto& client) { return client.Fetch(account, listed, result); });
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
    pop3::Account account;
    imap::ProtocolChoice choice;
    if (number < 1 || MakeAccount(host, user, password, port, account, choice) != pop3::Failure::kNone) return 0;
    const auto listed = static_cast<std::uint32_t>(number);
    pop3::Failure failure =
        WithClient("DeleteMail", choice, [&](auto& client) { return client.Delete(account, listed); });
    return failure == pop3::Failure::kNone ? 1 : 0;
  });
}

extern "C" int __stdcall GetMailById(const char* host, const char* user, const char* password, int port, const char* id,
                                     char* text, int textSize) {
  return Guarded("GetMailById", -1, [&] {
    pop3::FetchResult result;
    pop3::Account account;
    imap::ProtocolChoice choice;
    pop3::Failure failure = MakeAccount(host, user, password, port, account, choice);
    if (failure == pop3::Failure::kNone) {
      const std::string_view identity = id ? id : "";
      failure =
          WithClient("GetMailById", choice, [&](auto& client) { return client.FetchById(account, identity, result); });
    }
    if (failure != pop3::Failure::kNone) return ByIdentityResult(failure, text, textSize);
    pop3::WriteText(result.text, text, textSize, mail_message::AnsiCodePage());
    return 1;
  });
}

extern "C" int __stdcall DeleteMailById(const char* host, const char* user, const char* password, int port,
                                        const char* id, char* reason, int reasonSize) {
  return Guarded("DeleteMailById", -1, [&] {
    pop3::Account account;
    imap::ProtocolChoice choice;
    pop3::Failure failure = MakeAccount(host, user, password, port, account, choice);
    if (failure == pop3::Failure::kNone) {
      const std::string_view identity = id ? id : "";
      failure =
          WithClient("DeleteMailById", choice, [&](auto& client) { return client.DeleteById(account, identity); });
    }
    return ByIdentityResult(failure, reason, reasonSize);
  });
}
