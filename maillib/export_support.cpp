#include "export_support.h"

#include <string>
#include <string_view>

#include "caller_buffers.h"
#include "message_text.h"

namespace mail_exports {

pop3::AccountMemory& Memory() {
  static pop3::AccountMemory memory;
  return memory;
}

pop3::AccountMemory& ImapMemory() {
  static pop3::AccountMemory memory;
  return memory;
}

CallAccount MakeAccount(const char* host, const char* user, const char* secret, int port, pop3::LoginMethod method) {
  CallAccount call;
  if (!host || !user || !secret) {
    call.failure = pop3::Failure::kBadSettings;
    return call;
  }
  call.failure = imap::ChooseProtocol(host, port, call.choice);
  if (call.failure != pop3::Failure::kNone) return call;
  call.account.host = call.choice.host;
  call.account.user = user;
  call.account.password = secret;
  call.account.port = port;
  call.account.implicitTls = call.choice.implicitTls;
  call.account.method = method;
  return call;
}

pop3::Failure RunCheck(const char* exportName, const CallAccount& call, char* lines, int linesSize, char* ids,
                       int idsSize, int& count) {
  pop3::CheckResult result;
  pop3::Failure failure = call.failure;
  if (failure == pop3::Failure::kNone) {
    std::size_t budget = lines && linesSize > 0 ? static_cast<std::size_t>(linesSize) : 0;
    failure =
        WithClient(exportName, call.choice, [&](auto& client) { return client.Check(call.account, budget, result); });
  }
  if (failure != pop3::Failure::kNone) {
    pop3::WriteLine(pop3::ReasonText(failure), lines, linesSize);
    pop3::WriteLines({}, ids, idsSize);
    count = -1;
    return failure;
  }
  pop3::WriteLines(result.lines, lines, linesSize);
  pop3::WriteLines(result.ids, ids, idsSize);
  count = static_cast<int>(result.count);
  return failure;
}

pop3::Failure RunFetchById(const char* exportName, const CallAccount& call, const char* id, char* text, int textSize) {
  pop3::FetchResult result;
  pop3::Failure failure = call.failure;
  if (failure == pop3::Failure::kNone) {
    const std::string_view identity = id ? id : "";
    failure = WithClient(exportName, call.choice,
                         [&](auto& client) { return client.FetchById(call.account, identity, result); });
  }
  if (failure != pop3::Failure::kNone) {
    pop3::WriteLine(pop3::ReasonText(failure), text, textSize);
    return failure;
  }
  pop3::WriteText(result.text, text, textSize, mail_message::AnsiCodePage());
  return failure;
}

pop3::Failure RunDeleteById(const char* exportName, const CallAccount& call, const char* id, char* reason,
                            int reasonSize) {
  pop3::Failure failure = call.failure;
  if (failure == pop3::Failure::kNone) {
    const std::string_view identity = id ? id : "";
    failure =
        WithClient(exportName, call.choice, [&](auto& client) { return client.DeleteById(call.account, identity); });
  }
  if (failure != pop3::Failure::kNone) pop3::WriteLine(pop3::ReasonText(failure), reason, reasonSize);
  return failure;
}

int ByIdentityResult(pop3::Failure failure) {
  if (failure == pop3::Failure::kNone) return 1;
  return failure == pop3::Failure::kMessageGone ? 0 : -1;
}

}  // namespace mail_exports
