// Prints what Windows itself reads from a file's version resource, the values its file properties
// show: "name=value" lines for the fixed versions and each string of the declared translation.
//   version_probe.exe FILE
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// Overlaid on the raw bytes of the translation block, so the two 16-bit fields must keep this
// order and size.
struct Translation {
  WORD language;
  WORD codePage;
};

// Each DWORD packs two 16-bit parts, high word first: 0x00010002 and 0x00030004 print as 1.2.3.4.
void PrintFixed(const char* name, DWORD mostSignificant, DWORD leastSignificant) {
  std::printf("%s=%u.%u.%u.%u\n", name, HIWORD(mostSignificant), LOWORD(mostSignificant), HIWORD(leastSignificant),
              LOWORD(leastSignificant));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: version_probe FILE\n");
    return 2;
  }
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
  std::vector<char> info(size);
  // A size of 0 already means failure, and testing it first skips the load into an empty buffer.
  if (!size || !GetFileVersionInfoA(argv[1], 0, size, info.data())) {
    std::fprintf(stderr, "%s: no version information (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  // Queries point this into info, so it is never freed and info must outlive it.
  void* value = nullptr;
  UINT length = 0;
  // A missing fixed block only drops its two lines; a missing translation ends the run with 1.
  if (VerQueryValueA(info.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    PrintFixed("FixedFileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    PrintFixed("FixedProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  }
  if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length) || length < sizeof(Translation)) {
    std::fprintf(stderr, "%s: the version information declares no translation\n", argv[1]);
    return 1;
  }
  // Only the first declared translation is read.
  const auto* translation = static_cast<const Translation*>(value);
  for (const char* name :
       {"FileDescription", "FileVersion", "InternalName", "OriginalFilename", "ProductName", "ProductVersion"}) {
    char path[128];
    // Four hex digits each, zero-padded: language 0x0409 with code page 0x04b0 gives
    // \StringFileInfo\040904b0\FileVersion.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language, translation->codePage,
                  name);
    // An absent or empty string prints no line, and the exit code stays 0.
    if (VerQueryValueA(info.data(), path, &value, &length) && length > 0)
      std::printf("%s=%s\n", name, static_cast<const char*>(value));
  }
  return 0;
}
