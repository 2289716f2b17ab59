/*
 * Keeps host calls and copies of the images handed over in two lists, and mirrors both to a folder
 * once WriteTo has named one. An image is stored first through RecordImage, and the index it
 * returns goes into the event passed to Record, which ties the lists together. Access to the lists
 * goes through one lock and readers get copies, so their results stay valid while another thread
 * records.
 */
#include "host_recorder.h"

#include <cstdio>

#include "image_pixels.h"

namespace dockhost {

const char* HostCallName(HostCall call) {
  switch (call) {
    case HostCall::kSetLabel:
      return "DockletSetLabel";
    case HostCall::kSetImage:
      return "DockletSetImage";
    case HostCall::kLoadImage:
      return "DockletLoadGDIPlusImage";
    case HostCall::kBrowseForImage:
      return "DockletBrowseForImage";
    case HostCall::kLockMouseEffect:
      return "DockletLockMouseEffect";
    case HostCall::kAttention:
      return "DockletDoAttentionAnimation";
    case HostCall::kGetRelativeFolder:
      return "DockletGetRelativeFolder";
  }
  return "?";
}

void HostRecorder::WriteTo(const std::string& folder) {
  ScopedLock lock(lock_);
  folder_ = folder;
  if (folder_.empty()) return;
  // A folder that already exists is fine, as the result is ignored. Opening with "wb" then empties
  // the log of an earlier run, since AppendToLog only adds to it.
  CreateDirectoryA(folder_.c_str(), nullptr);
  FILE* log = std::fopen((folder_ + "\\calls.log").c_str(), "wb");
  if (log) std::fclose(log);
}

void HostRecorder::Record(HostEvent event) {
  ScopedLock lock(lock_);
  events_.push_back(event);
  AppendToLog(events_.back());
}

int HostRecorder::RecordImage(RecordedImage image) {
  ScopedLock lock(lock_);
  // The index is the position the image is about to take, so it is read under the same lock as the
  // push_back. The third image gets 2 and the file image-00002.png.
  int index = static_cast<int>(images_.size());
  if (!folder_.empty()) {
    char name[64];
    std::snprintf(name, sizeof name, "\\image-%05d.png", index);
    WritePng(image, Widen(folder_ + name));
  }
  images_.push_back(std::move(image));
  return index;
}

void HostRecorder::AppendToLog(const HostEvent& event) {
  if (folder_.empty()) return;
  // Opening and closing the log for each event gets every line out of the process's buffers before
  // the next call.
  FILE* log = std::fopen((folder_ + "\\calls.log").c_str(), "ab");
  if (!log) return;
  std::fprintf(log, "%lu\t%s\t%p\t%d\t", GetTickCount(), HostCallName(event.call), static_cast<void*>(event.window),
               event.call == HostCall::kSetImage ? event.imageIndex : event.value);
  std::fwrite(event.text.data(), 1, event.text.size(), log);
  std::fputc('\n', log);
  std::fclose(log);
}

std::vector<HostEvent> HostRecorder::Events() const {
  ScopedLock lock(lock_);
  return events_;
}

std::vector<HostEvent> HostRecorder::EventsOf(HostCall call, HWND window) const {
  ScopedLock lock(lock_);
  std::vector<HostEvent> matching;
  for (const HostEvent& event : events_)
    if (event.call == call && (!window || event.window == window)) matching.push_back(event);
  return matching;
}

// Takes no lock itself: EventsOf locks and returns a copy.
std::vector<std::string> HostRecorder::Labels(HWND window) const {
  std::vector<std::string> labels;
  for (const HostEvent& event : EventsOf(HostCall::kSetLabel, window)) labels.push_back(event.text);
  return labels;
}

RecordedImage HostRecorder::Image(int index) const {
  ScopedLock lock(lock_);
  return index >= 0 && index < static_cast<int>(images_.size()) ? images_[static_cast<size_t>(index)] : RecordedImage{};
}

std::vector<RecordedImage> HostRecorder::Images() const {
  ScopedLock lock(lock_);
  return images_;
}

// Searches backwards and skips SetImage events without an image, so clearing an icon does not hide
// the image before it.
RecordedImage HostRecorder::LastImage(HWND window) const {
  ScopedLock lock(lock_);
  for (auto it = events_.rbegin(); it != events_.rend(); ++it)
    if (it->call == HostCall::kSetImage && (!window || it->window == window) && it->imageIndex >= 0)
      return images_[static_cast<size_t>(it->imageIndex)];
  return {};
}

int HostRecorder::ImageCount() const {
  ScopedLock lock(lock_);
  return static_cast<int>(images_.size());
}

// Both lists go together because events hold indexes into images_. Numbering starts again at 0,
// and folder_ stays set.
void HostRecorder::Clear() {
  ScopedLock lock(lock_);
  events_.clear();
  images_.clear();
}

}  // namespace dockhost
