#include "system_charsets.h"

#include "charsets.h"
#include "utf8.h"

#ifdef _WIN32
#include <windows.h>

#include "wide_text.h"
#else
#include <iconv.h>

#include <cerrno>
#include <mutex>
#endif

namespace mail_message {

#ifdef _WIN32

namespace {

struct CodePageName {
  const char* key;  // as CharsetKey gives it
  UINT codePage;
};

constexpr CodePageName kCodePages[] = {
    {"shiftjis", 932},        {"sjis", 932},          {"xsjis", 932},      {"cp932", 932},
    {"windows31j", 932},      {"mskanji", 932},       {"eucjp", 20932},    {"xeucjp", 20932},
    {"iso2022jp", 50220},     {"csiso2022jp", 50220}, {"gb2312", 936},     {"gbk", 936},
    {"cp936", 936},           {"xgbk", 936},          {"euccn", 936},      {"xeuccn", 936},
    {"csgb2312", 936},        {"windows936", 936},    {"gb18030", 54936},  {"big5", 950},
    {"big5hkscs", 950},       {"cp950", 950},         {"xxbig5", 950},     {"euckr", 949},
    {"kscs56011987", 949},    {"ksc5601", 949},       {"cp949", 949},      {"uhc", 949},
    {"windows949", 949},      {"iso2022kr", 50225},   {"hzgb2312", 52936}, {"utf7", 65000},
    {"unicode11utf7", 65000},
};

}  // namespace

bool DecodeWithSystem(std::string_view bytes, std::string_view charsetName, std::string& utf8Out) {
  const std::string key = CharsetKey(charsetName);
  UINT codePage = 0;
  for (const CodePageName& entry : kCodePages) {
    if (key == entry.key) codePage = entry.codePage;
  }
  if (codePage == 0 || !IsValidCodePage(codePage)) return false;
  utf8Out.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > 0x7FFFFFF) bytes = bytes.substr(0, 0x7FFFFFF);
  utf8Out = WideToUtf8(BytesToWide(bytes, codePage));
  return !utf8Out.empty();
}

#else

namespace {

// Only plain charset names reach iconv_open; it takes no options from the mail.
bool IsPlainCharsetName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

class IconvHandle {
 public:
  explicit IconvHandle(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
  ~IconvHandle() {
    if (valid()) iconv_close(handle_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

// glibc loads a converter module on iconv_open and unloads it on iconv_close, every time. The
// loader locks itself, but in a way ThreadSanitizer cannot see; one lock of our own around the whole
// conversion keeps the threaded tests meaningful, and East Asian mail is rare enough for it to cost
// nothing.
std::mutex& IconvLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

bool DecodeWithSystem(std::string_view bytes, std::string_view charsetName, std::string& utf8Out) {
  if (!IsPlainCharsetName(charsetName)) return false;
  const std::lock_guard<std::mutex> hold(IconvLock());
  IconvHandle converter{std::string(charsetName)};
  if (!converter.valid()) return false;
  utf8Out.clear();
  std::string in(bytes);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter.get(), &inPtr, &inLeft, &outPtr, &outLeft);
    utf8Out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    AppendUtf8(utf8Out, kReplacementCharacter);
    if (errno != EILSEQ) break;  // an unfinished sequence at the end
    ++inPtr;
    --inLeft;
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
  }
  // Flush a stateful charset's shift state.
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(converter.get(), nullptr, nullptr, &outPtr, &outLeft);
  utf8Out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  return true;
}

#endif

}  // namespace mail_message
