#include "mci_sound.h"

#include <digitalv.h>

namespace {

// The MCI drivers stay loaded once used. winmm unloads a driver when its last device closes, and
// Wine's wave driver may then still be finishing a play on a thread of its own, which crashes in the
// unmapped driver.
void KeepDriverLoaded(MciDevice device) {
  const char* driver = device == MciDevice::kWaveAudio ? "mciwave.dll" : "mciqtz32.dll";
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, driver, &module);
}

}  // namespace

bool MciSound::Start(MciDevice device, const char* path, const char* alias) {
  Close();
  if (Open(device, path, alias) && Restart()) return true;
  Close();
  return false;
}

bool MciSound::Open(MciDevice device, const char* path, const char* alias) {
  window_ = CreateWindowExA(0, "Message", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window_) return false;
  // The parameter blocks take non-const strings that MCI only reads.
  char waveAudio[] = "waveaudio";
  char mpegVideo[] = "mpegvideo";
  LPSTR element = const_cast<LPSTR>(path);
  LPSTR uniqueAlias = const_cast<LPSTR>(alias);
  const DWORD flags = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS | MCI_WAIT;
  MCIERROR error;
  if (device == MciDevice::kWaveAudio) {
    MCI_OPEN_PARMSA open = {};
    open.lpstrDeviceType = waveAudio;
    open.lpstrElementName = element;
    open.lpstrAlias = uniqueAlias;
    error = mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&open));
    if (!error) device_ = open.wDeviceID;
  } else {
    // A file that also holds video would otherwise get a window of its own on the desktop: the video
    // goes into an invisible child of the notification window instead.
    MCI_DGV_OPEN_PARMSA open = {};
    open.lpstrDeviceType = mpegVideo;
    open.lpstrElementName = element;
    open.lpstrAlias = uniqueAlias;
    open.dwStyle = WS_CHILD;
    open.hWndParent = window_;
    error =
        mciSendCommandA(0, MCI_OPEN, flags | MCI_DGV_OPEN_PARENT | MCI_DGV_OPEN_WS, reinterpret_cast<DWORD_PTR>(&open));
    if (!error) device_ = open.wDeviceID;
  }
  if (error || device_ == 0) return false;
  KeepDriverLoaded(device);
  return true;
}

// Seeking first rather than MCI_FROM: the DirectShow device ignores a play from 0 once it reached the end.
bool MciSound::Restart() {
  if (!device_) return false;
  MCI_SEEK_PARMS seek = {};
  if (mciSendCommandA(device_, MCI_SEEK, MCI_SEEK_TO_START | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek)))
    return false;
  MCI_PLAY_PARMS play = {};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
  return mciSendCommandA(device_, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)) == 0;
}

void MciSound::Close() {
  if (device_) {
    mciSendCommandA(device_, MCI_CLOSE, MCI_WAIT, 0);
    device_ = 0;
  }
  if (window_) {
    DestroyWindow(window_);
    window_ = nullptr;
  }
}
