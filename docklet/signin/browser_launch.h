// Opens a URL in the user's default browser (ShellExecuteW, so that a long URL with "&" in it reaches
// the browser whole).
#pragma once
#include <string>

namespace signin {

bool OpenInBrowser(const std::string& url);

}  // namespace signin
