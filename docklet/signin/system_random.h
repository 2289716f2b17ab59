// Random bytes from the system's generator, for PKCE verifiers and states.
#pragma once
#include <cstddef>
#include <string>

namespace signin {

// False when the system gives none (the sign-in then does not start).
bool SystemRandomBytes(std::size_t count, std::string& bytes);

}  // namespace signin
