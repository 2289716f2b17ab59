// The fuzz targets' input as the server's side of several connections: parts separated by "\n~~\n".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace maillib_test {

inline std::vector<std::string> SplitConnections(std::string_view data, std::size_t most = 6) {
  std::vector<std::string> scripts;
  const std::string_view separator = "\n~~\n";
  while (scripts.size() + 1 < most) {
    std::size_t at = data.find(separator);
    if (at == std::string_view::npos) break;
    scripts.emplace_back(data.substr(0, at));
    data.remove_prefix(at + separator.size());
  }
  scripts.emplace_back(data);
  return scripts;
}

}  // namespace maillib_test
