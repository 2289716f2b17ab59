// Utf8ToAnsi: the docklet and the dock show 8-bit text in the system code page.
#include "message_text.h"

#ifdef _WIN32
#include <windows.h>

#include "wide_text.h"
#else
#include "charsets.h"
#include "utf8.h"
#endif

namespace mail_message {

using ansi_text::kUtf8CodePage;

#ifdef _WIN32

std::string Utf8ToCodePage(std::string_view utf8, unsigned codePage) {
  // The Win32 calls count in int; longer text than that is no text for a box.
  std::wstring wide = BytesToWide(utf8, CP_UTF8);
  if (wide.empty()) return {};
  if (codePage != kUtf8CodePage) {
    // No other ANSI code page holds a character beyond U+FFFF; WideCharToMultiByte would give one '?'
    // for each half of its surrogate pair, so the pair becomes one '?' here.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
      const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                        wide[i + 1] <= 0xDFFF;
      wide[kept++] = pair ? L'?' : wide[i];
      if (pair) ++i;
    }
    wide.resize(kept);
  }
  const int wideKept = static_cast<int>(wide.size());
  // No best-fit mapping: a character the code page lacks shows as '?', never as a look-alike. UTF-8
  // (and the other code pages that hold every character) take neither the flag nor a default character.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* defaultChar = "?";
  int ansiLength = 0;
  if (codePage != kUtf8CodePage) {
    ansiLength = WideCharToMultiByte(codePage, flags, wide.data(), wideKept, nullptr, 0, defaultChar, nullptr);
  }
  if (ansiLength <= 0) {
    flags = 0;
    defaultChar = nullptr;
    ansiLength = WideCharToMultiByte(codePage, flags, wide.data(), wideKept, nullptr, 0, nullptr, nullptr);
  }
  if (ansiLength <= 0) return {};
  std::string ansi(static_cast<std::size_t>(ansiLength), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), wideKept, &ansi[0], ansiLength, defaultChar, nullptr);
  return ansi;
}

std::string AnsiToUtf8(std::string_view ansi) { return WideToUtf8(BytesToWide(ansi, CP_ACP)); }

#else

std::string AnsiToUtf8(std::string_view ansi) {
  const SingleByteCharset& windows1252 = *FindSingleByteCharset("windows-1252");
  std::string utf8;
  for (char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    AppendUtf8(utf8, byte < 0x80 ? char32_t{byte} : windows1252.upperHalf[byte - 0x80]);
  }
  return utf8;
}

// Stand-in for the system conversion where there is no Windows: Windows-1252, the code page of
// most of the docklet's users, with the same '?' rule; and UTF-8 as it is, malformed bytes replaced.
std::string Utf8ToCodePage(std::string_view utf8, unsigned codePage) {
  const SingleByteCharset* windows1252 = codePage == 1252 ? FindSingleByteCharset("windows-1252") : nullptr;
  std::string ansi;
  ansi.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = NextCodePoint(utf8, pos);
    if (codePage == kUtf8CodePage) {
      AppendUtf8(ansi, c);
      continue;
    }
    if (c < 0x80) {
      ansi += static_cast<char>(c);
      continue;
    }
    char mapped = '?';
    for (int i = 0; windows1252 && i < 128; ++i) {
      if (windows1252->upperHalf[i] == c && c != kReplacementCharacter) {
        mapped = static_cast<char>(0x80 + i);
        break;
      }
    }
    ansi += mapped;
  }
  return ansi;
}

#endif

std::string Utf8ToAnsi(std::string_view utf8) { return Utf8ToCodePage(utf8, AnsiCodePage()); }

}  // namespace mail_message
