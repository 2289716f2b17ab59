// What the docklet asked of the dock: every host call, in order. Tests read it in-process; the
// recording mode of dockhost.exe also writes it to a folder (calls.log plus one PNG per image).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "critical_section.h"

namespace dockhost {

enum class HostCall {
  kSetLabel,
  kSetImage,
  kLoadImage,
  kBrowseForImage,
  kLockMouseEffect,
  kAttention,
  kGetRelativeFolder
};

const char* HostCallName(HostCall call);

// The pixels of an image handed to the dock, as 32-bit ARGB values (0xAARRGGBB), row by row.
struct RecordedImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
  uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

struct HostEvent {
  HostCall call;
  HWND window = nullptr;
  std::string text;     // label text, image path, folder
  int value = 0;        // lock state, result of a load or browse (1 success / 0 failure)
  int imageIndex = -1;  // SetImage: index into HostRecorder::Images()
  // SetImage: slots 0 and 1 of the handed object's vtable, i.e. the destructor that will delete it and
  // the Clone that copies it.
  const void* imageDestructor = nullptr;
  const void* imageClone = nullptr;
};

class HostRecorder {
 public:
  // Recording to disk is off until a folder is given.
  void WriteTo(const std::string& folder);

  void Record(HostEvent event);
  int RecordImage(RecordedImage image);  // returns its index

  // Snapshots. The recorder locks, so a test's own thread may take them while the dock's thread records.
  std::vector<HostEvent> Events() const;
  std::vector<HostEvent> EventsOf(HostCall call, HWND window = nullptr) const;
  std::vector<std::string> Labels(HWND window = nullptr) const;
  RecordedImage Image(int index) const;
  std::vector<RecordedImage> Images() const;
  // The last image handed over for `window` (or any window), or an empty image.
  RecordedImage LastImage(HWND window = nullptr) const;
  int ImageCount() const;
  void Clear();

  HostRecorder() = default;
  HostRecorder(const HostRecorder&) = delete;
  HostRecorder& operator=(const HostRecorder&) = delete;

 private:
  void AppendToLog(const HostEvent& event) REQUIRES(lock_);
  mutable CriticalSection lock_;
  std::vector<HostEvent> events_ GUARDED_BY(lock_);
  std::vector<RecordedImage> images_ GUARDED_BY(lock_);
  std::string folder_ GUARDED_BY(lock_);
};

}  // namespace dockhost
