// Writes a PNG of every configuration dialog, as the stand-in dock shows it with a realistic settings
// file: dialog_screenshots.exe OUTPUT_FOLDER (a Windows path). Taken from the screen under Xvfb.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "image_pixels.h"
#include "instance.h"
#include "menu_driver.h"
#include "resource_ids.h"
#include "settings_section.h"
#include "stand_in_dock.h"
#include "test_paths.h"

using dialog_driver::Dialog;

namespace {

// Copies the window's rectangle from the screen, so the window must be visible and uncovered:
// whatever lies over it ends up in the picture. Returns whether the PNG was written.
bool Capture(HWND window, const std::string& path) {
  // RDW_UPDATENOW paints before the call returns and RDW_ALLCHILDREN includes the controls, so no
  // stale part is copied.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  dialog_driver::Settle(window);
  Sleep(200);  // the previews and the picture are painted after the dialog's own paint
  RECT box{};
  GetWindowRect(window, &box);
  const int width = box.right - box.left, height = box.bottom - box.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // The negative height makes the rows run from the top down, as the picture needs them. At 32
  // bits a pixel the rows have no padding, so width * height values can be read in one run.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
  dockhost::RecordedImage picture;
  picture.width = width;
  picture.height = height;
  // The pixels belong to the bitmap and are gone once it is deleted, so they are copied out first.
  picture.argb.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
  // The top byte of a 32-bit BI_RGB pixel carries no alpha. Setting it makes the PNG opaque:
  // 0x00336699 becomes 0xFF336699.
  for (uint32_t& pixel : picture.argb) pixel |= 0xFF000000u;
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // in first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return dockhost::WritePng(picture, dockhost::Widen(path));
}

// Made-up values that fill the fields of the dialogs. AccountsCount must match the number of names
// in the loop below.
SettingsValues RealisticSettings() {
  SettingsValues values = {{"AccountsCount", "3"},
                           {"Attention", "1"},
                           {"Animation", "1"},
                           {"Sound", "1"},
                           {"Emailviewer", "0"},
                           {"App", "1"},
                           {"Delay", "60"},
                           {"Once", "0"},
                           {"Soundfile", "C:\\Users\\Ann\\Music\\Chimes\\new-mail.wav"},
                           {"AppToStart", "C:\\Program Files\\Mail Reader\\mailreader.exe"},
                           {"Params", "/inbox /minimized"},
                           {"Font", "Arial"},
                           {"Textsize", "40"},
                           {"Alpha", "230"},
                           {"VAlign", "2"},
                           {"HAlign", "2"},
                           {"LabelNoNewEmail", "No new mail"},
                           {"LabelNewEmail", "{new} new e-mails waiting"},
                           {"LabelChecking", "Looking for new mail..."}};
  int n = 1;
  for (const char* name : {"Work", "Home", "Club newsletter"}) {
    const std::string host = n == 1 ? "pop.example-company.com" : n == 2 ? "mail.example.org" : "pop3.example.net";
    // n numbers the account's keys and also picks its values: the first account gets port 995 and
    // user "ann.lee", the other two port 110 and "ann".
    for (auto& kv : AccountKeys(n, name, host, n == 1 ? 995 : 110, n == 1 ? "ann.lee" : "ann", "secret"))
      values.push_back(kv);
    ++n;
  }
  return values;
}

// One picture to take: the menu entries to choose from the top level down, the caption by which
// the opened dialog is found, and an optional step to run before the capture.
struct Shot {
  const char* file;
  std::vector<std::string> menuPath;
  const char* caption;
  std::function<void(const Dialog&)> prepare;
};

}  // namespace

// Exits with 2 without an output folder, with 1 when the module can't be loaded or a picture
// fails, and with 0 when all were written.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialog_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "\\";
  const std::string folder = test_paths::NewTempFolder("dialog-shots");
  const std::string settings = folder + "settings.ini";
  // Written before the docklet is added, since the docklet is given this path to take its settings
  // from.
  WriteSettingsSection(settings, "Docklet", RealisticSettings());

  dockhost::StandInDock dock;
  const dockhost::DockletModule* module = dock.LoadModule(test_paths::DockletFolder() + "postwren.dll");
  if (!module) return 1;
  dockhost::DockletSlot* slot = dock.AddDocklet(*module, settings.c_str(), "Docklet");

  const Shot shots[] = {
      {"dialog-accounts.png",
       {"Configure", "e-mailaccounts..."},
       "Configure Mail-accounts",
       [](const Dialog& dialog) { dialog.SelectListItem(IDC_ACCOUNT_LIST, 0); }},
      {"dialog-behaviour.png", {"Configure", "docklets behaviour..."}, "Configure Docklets behaviour", nullptr},
      {"dialog-images.png", {"Configure", "docklets images..."}, "Configure docklets images", nullptr},
      {"dialog-label.png", {"Configure", "docklets label..."}, "Configure Docklets label", nullptr},
      {"dialog-about.png", {"About this docklet..."}, "About this docklet", nullptr},
      {"dialog-smtp.png", {"Configure", "SMTP..."}, "Configure SMTP", nullptr},
      {"dialog-blacklist.png", {"Configure", "blacklist..."}, "Configure Blacklist", nullptr},
  };
  int failures = 0;
  // A failed shot does not stop the others; it is printed and counted, and the count decides the
  // exit code.
  for (const Shot& shot : shots) {
    // Set by the driver thread and read only after the join. It stays false on each early return,
    // so a missing menu, entry or dialog counts as a failure.
    bool written = false;
    // The driver is started first, because the right click below runs the menu on this thread and
    // someone else has to choose from it.
    DriverThread driver([&] {
      dialog_driver::MenuDriver menu;
      if (!menu.WaitOpen() || !menu.Choose(shot.menuPath)) return;
      Dialog dialog = dialog_driver::WaitForDialog(shot.caption);
      if (!dialog) return;
      // Most shots pass nullptr here, and calling an empty std::function would throw.
      if (shot.prepare) shot.prepare(dialog);
      written = Capture(dialog.Window(), out + shot.file);
      // Closed whether or not the capture worked, so that the next shot starts without this
      // dialog.
      dialog.Close();
    });
    slot->RightClick();
    driver.Join();
    std::printf("%s %s\n", shot.file, written ? "written" : "FAILED");
    if (!written) ++failures;
  }
  dock.RemoveDocklet(slot);
  return failures ? 1 : 0;
}
