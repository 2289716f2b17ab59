// The owner of WinHTTP's handles (sessions, connections, requests), as a UniqueResource alias.
#pragma once
#include <windows.h>
// windows.h first: winhttp.h uses its types.
#include <winhttp.h>

#include "unique_resource.h"

namespace win {

struct WinHttpCloseHandleFn {
  void operator()(HINTERNET handle) const noexcept { ::WinHttpCloseHandle(handle); }
};
using UniqueInternet = UniqueResource<HINTERNET, WinHttpCloseHandleFn>;

}  // namespace win
