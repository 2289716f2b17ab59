// One CheckMail in a process of its own, for tests that need what the library keeps between
// processes (the registry) and nothing of what it keeps in one:
//   check_mail_once <postwren.func> <host> <port> <user> <password>
// Prints "count <n>", or the reason of a failed check.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mail_library_api.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: check_mail_once <postwren.func> <host> <port> <user> <password>\n");
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  auto check =
      library ? reinterpret_cast<mail_library_api::CheckMailFn>(GetProcAddress(library, "CheckMail")) : nullptr;
  if (!check) {
    std::fprintf(stderr, "cannot load CheckMail from %s\n", argv[1]);
    return 1;
  }
  std::vector<char> lines(mail_library_api::kListBufferSize, '\0');
  const int count = check(argv[2], argv[4], argv[5], std::atoi(argv[3]), lines.data(), static_cast<int>(lines.size()));
  if (count < 0) {
    std::printf("%s\n", lines.data());
  } else {
    std::printf("count %d\n", count);
  }
  return 0;
}
