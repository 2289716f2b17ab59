// The display line the docklet lists for one message, in the system code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pop3 {

// Bytes of one display line at most, terminator not counted.
constexpr std::size_t kMaxDisplayLineBytes = 1123;

std::string DisplayLineFor(std::string_view headerBlock);

}  // namespace pop3
