#include "system_random.h"

#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>

namespace signin {

bool SystemRandomBytes(std::size_t count, std::string& bytes) {
  bytes.assign(count, '\0');
  return BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace signin
