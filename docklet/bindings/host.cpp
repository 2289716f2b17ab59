/*
 * Each wrapper looks up its dock function through Find and calls it only when the lookup
 * succeeded; no wrapper relies on an earlier call.
 */
#include "host.h"

#include "host_api.h"

namespace host {
namespace {

template <typename Fn>
Fn Find(const char* name) {
  // A null module name means the executable that started the process, not the module this code
  // sits in.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

}  // namespace

void SetLabel(HWND docklet, const char* text) {
  if (auto fn = Find<host_api::SetLabelFn>(host_api::kSetLabel)) fn(docklet, const_cast<char*>(text));
}

void SetImage(HWND docklet, msvc_image::ImageObject canvas) {
  if (auto fn = Find<host_api::SetImageFn>(host_api::kSetImage))
    fn(docklet, canvas, TRUE);
  else
    msvc_image::Delete(canvas);
}

msvc_image::ImageObject LoadGdiPlusImage(const char* path) {
  auto fn = Find<host_api::LoadGdiPlusImageFn>(host_api::kLoadGdiPlusImage);
  return fn ? fn(const_cast<char*>(path)) : nullptr;
}

bool BrowseForImage(HWND owner, char* path) {
  auto fn = Find<host_api::BrowseForImageFn>(host_api::kBrowseForImage);
  // Only a return of exactly 1 counts as a choice; any other value reads as none.
  return fn && fn(owner, path, FALSE) == 1;
}

void LockMouseEffect(HWND docklet, bool locked) {
  if (auto fn = Find<host_api::LockMouseEffectFn>(host_api::kLockMouseEffect)) fn(docklet, locked ? TRUE : FALSE);
}

void DoAttentionAnimation(HWND docklet) {
  if (auto fn = Find<host_api::DoAttentionAnimationFn>(host_api::kDoAttentionAnimation)) fn(docklet);
}

bool GetRelativeFolder(HWND docklet, char* folder) {
  folder[0] = '\0';
  auto fn = Find<host_api::GetRelativeFolderFn>(host_api::kGetRelativeFolder);
  if (!fn) return false;
  fn(docklet, folder);
  // The dock is told no buffer size, so the last byte is forced to zero and later reads stop
  // inside the buffer.
  folder[host_api::kPathBufferSize - 1] = '\0';
  return true;
}

}  // namespace host
