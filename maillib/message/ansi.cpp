// Utf8ToAnsi: the docklet and the dock show 8-bit text in the system code page.
#include "message_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "charsets.h"
#include "utf8.h"
#endif

namespace mail_message {

#ifdef _WIN32

std::string Utf8ToAnsi(std::string_view utf8) {
  // The Win32 calls count in int; longer text than that is no text for a box.
  if (utf8.empty() || utf8.size() > 0x3FFFFFFF) return {};
  const int inLength = static_cast<int>(utf8.size());
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), inLength, &wide[0], wideLength);
  // No ANSI code page holds a character beyond U+FFFF; WideCharToMultiByte would give one '?' for
  // each half of its surrogate pair, so the pair becomes one '?' here.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const bool pair =
        wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
    wide[kept++] = pair ? L'?' : wide[i];
    if (pair) ++i;
  }
  wide.resize(kept);
  const int wideKept = static_cast<int>(kept);
  // No best-fit mapping: a character the code page lacks shows as '?', never as a look-alike.
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char defaultChar[] = "?";
  const int ansiLength = WideCharToMultiByte(CP_ACP, flags, wide.data(), wideKept, nullptr, 0, defaultChar, nullptr);
  if (ansiLength <= 0) return {};
  std::string ansi(static_cast<std::size_t>(ansiLength), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), wideKept, &ansi[0], ansiLength, defaultChar, nullptr);
  return ansi;
}

#else

// Stand-in for the system conversion where there is no Windows: Windows-1252, the code page of
// most of the docklet's users, with the same '?' rule.
std::string Utf8ToAnsi(std::string_view utf8) {
  const SingleByteCharset& windows1252 = *FindSingleByteCharset("windows-1252");
  std::string ansi;
  ansi.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = NextCodePoint(utf8, pos);
    if (c < 0x80) {
      ansi += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 128; ++i) {
      if (windows1252.upperHalf[i] == c && c != kReplacementCharacter) {
        mapped = static_cast<char>(0x80 + i);
        break;
      }
    }
    ansi += mapped;
  }
  return ansi;
}

#endif

}  // namespace mail_message
