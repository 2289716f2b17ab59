#include "token_source.h"

#include "deadline.h"
#include "token_client.h"

namespace signin {

TokenGrant ProviderTokenSource::Refresh(const SignInAccount& account) {
  const Deadline deadline = DeadlineIn(kTokenCallMilliseconds);
  ProviderEndpoints provider;
  TokenGrant grant;
  if (!FindProvider(account, deadline, provider, grant.reason, grant.outcome)) return grant;
  return RefreshAccess(provider, account, deadline);
}

}  // namespace signin
