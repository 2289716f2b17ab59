#include "check_worker.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "guarded.h"

namespace {

void AskEach(CheckExchange& exchange, const TokenMailCall& check, const Announce& announce, int32_t linesSize,
             int32_t idsSize) {
  std::vector<char> lines(static_cast<std::size_t>(linesSize > 0 ? linesSize : 1));
  std::vector<char> ids(static_cast<std::size_t>(idsSize > 0 ? idsSize : 0));
  for (const AccountQuery& query : exchange.Queries()) {
    if (exchange.Abandoned()) break;
    std::fill(lines.begin(), lines.end(), '\0');
    std::fill(ids.begin(), ids.end(), '\0');
    TokenReturn token;
    const int32_t result = check(query, lines.data(), static_cast<int32_t>(lines.size()), ids.data(),
                                 static_cast<int32_t>(ids.size()), token);
    lines.back() = '\0';
    if (!ids.empty()) ids.back() = '\0';
    exchange.PostAnswer({query.accountId, result, lines, ids, std::move(token)});
    if (!exchange.Abandoned() && !announce()) break;
  }
}

}  // namespace

void RunChecks(CheckExchange& exchange, const MailCall& check, const Announce& announce, int32_t linesSize,
               int32_t idsSize) {
  RunChecks(
      exchange,
      [&](const AccountQuery& query, char* lineBuffer, int32_t lineBufferSize, char* idBuffer, int32_t idBufferSize,
          TokenReturn&) { return check(query, lineBuffer, lineBufferSize, idBuffer, idBufferSize); },
      announce, linesSize, idsSize);
}

void RunChecks(CheckExchange& exchange, const TokenMailCall& check, const Announce& announce, int32_t linesSize,
               int32_t idsSize) {
  // No exception may leave the worker's thread, where it would end the dock's process: a check that
  // throws (out of memory, say) ends as it stands, its unasked accounts failed.
  Guarded("check worker", [&] { AskEach(exchange, check, announce, linesSize, idsSize); });
  exchange.PostFinished();
  if (!exchange.Abandoned()) announce();
}
