// Times CheckMail of postwren.func as the docklet calls it: the first check of an account in the
// process (cold: every display line fetched) and the checks after it (warm: mailbox unchanged).
//   check_timing <postwren.func> <host> <port> <user> <password> <buffer bytes> <warm rounds> [<user> <password>]
// Prints "cold <ms> <count> <lines>" and one "warm <ms> <count> <lines>" per round. With a second
// account, that one is checked first (untimed), so that the process's one-time costs (Wine loading
// the certificate roots on the first TLS check) are paid before the cold check.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mail_library_api.h"
#include "stopwatch.h"

namespace {

int CountLines(const std::vector<char>& buffer) {
  int lines = 0;
  for (std::size_t i = 0; i + 1 < buffer.size(); ++i) {
    if (buffer[i] != '\0' && buffer[i + 1] == '\0') ++lines;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8 && argc != 10) {
    std::fprintf(stderr, "usage: check_timing <postwren.func> <host> <port> <user> <password> <buffer> <rounds>\n");
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  auto check =
      library ? reinterpret_cast<mail_library_api::CheckMailFn>(GetProcAddress(library, "CheckMail")) : nullptr;
  if (!check) {
    std::fprintf(stderr, "cannot load CheckMail from %s\n", argv[1]);
    return 1;
  }
  const int port = std::atoi(argv[3]);
  const int size = std::atoi(argv[6]);
  const int rounds = std::atoi(argv[7]);
  std::vector<char> buffer(static_cast<std::size_t>(size));
  if (argc == 10) check(argv[2], argv[8], argv[9], port, buffer.data(), size);
  for (int round = 0; round <= rounds; ++round) {
    double start = NowMilliseconds();
    int count = check(argv[2], argv[4], argv[5], port, buffer.data(), size);
    double elapsed = NowMilliseconds() - start;
    std::printf("%s %.1f %d %d%s%s\n", round == 0 ? "cold" : "warm", elapsed, count, CountLines(buffer),
                count < 0 ? " " : "", count < 0 ? buffer.data() : "");
    std::fflush(stdout);
  }
  FreeLibrary(library);
  return 0;
}
