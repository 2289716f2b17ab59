// Owners for Winsock's kinds, as UniqueResource aliases beside those of win_resources.h (apart from it
// because winsock2.h must come before windows.h).
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include "unique_resource.h"

namespace win {

struct CloseSocketFn {
  static SOCKET Invalid() noexcept { return INVALID_SOCKET; }
  void operator()(SOCKET socket) const noexcept { ::closesocket(socket); }
};
struct FreeAddressInfoFn {
  void operator()(addrinfo* addresses) const noexcept { ::freeaddrinfo(addresses); }
};

using UniqueSocket = UniqueResource<SOCKET, CloseSocketFn>;
using UniqueAddressInfo = UniqueResource<addrinfo*, FreeAddressInfoFn>;

}  // namespace win
