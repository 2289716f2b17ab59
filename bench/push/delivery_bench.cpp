// Delivery to label: the real postwren.dll in the stand-in dock watches one mailbox; messages are
// written into its Maildir (as a delivery agent does) at random intervals, and each one's time from
// the delivery to the label showing the new count is printed.
//   delivery_bench <postwren.dll> push|minute <host> <port> <user> <password> <Maildir> <deliveries> <seed>
// push: an IMAP account, the minute check switched off once the watch pushes: the label can only
// change through the watch. minute: the same deliveries seen by the minute check alone (a POP3
// account, which is never watched). Prints "delivery <i> <ms> <check ms>" per delivery (the time to
// the label, and to the start of the check that read the new count: what Dovecot, the watch and the
// minute timer took before the docklet asked), "delivery <i> missed" when the label did not change
// within 90 s, and "watch <status>" for the watch it ended with.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "instance.h"
#include "stand_in_dock.h"
#include "stopwatch.h"
#include "watch_set.h"

namespace {

constexpr DWORD kMissedAfterMs = 90000;

// A message written into Maildir/new through tmp/, as a delivery agent does; timed at the rename.
double Deliver(const std::string& maildir, int index) {
  const std::string name = std::to_string(GetTickCount()) + "." + std::to_string(index) + ".bench";
  const std::string tmp = maildir + "\\tmp\\" + name;
  std::ofstream(tmp, std::ios::binary) << "From: Bench <bench@example.org>\r\nTo: User <user@example.org>\r\n"
                                       << "Subject: Delivery " << index << "\r\nMessage-ID: <" << name
                                       << "@bench.example>\r\n\r\nBody " << index << "\r\n";
  const double at = NowMilliseconds();
  MoveFileA(tmp.c_str(), (maildir + "\\new\\" + name).c_str());
  return at;
}

void WriteSettings(const std::string& file, const char* host, const char* port, const char* user,
                   const char* password) {
  std::string shifted = password;  // the shifted form older versions stored, which the docklet reads
  for (char& c : shifted) c = static_cast<char>(static_cast<unsigned char>(c) + 7);
  const char* section = "Docklet";
  WritePrivateProfileStringA(section, "AccountsCount", "1", file.c_str());
  WritePrivateProfileStringA(section, "Animation", "0", file.c_str());
  WritePrivateProfileStringA(section, "Attention", "0", file.c_str());
  WritePrivateProfileStringA(section, "MailName1", "Bench", file.c_str());
  WritePrivateProfileStringA(section, "MailServer1", host, file.c_str());
  WritePrivateProfileStringA(section, "MailUsername1", user, file.c_str());
  WritePrivateProfileStringA(section, "MailPSW1", shifted.c_str(), file.c_str());
  WritePrivateProfileStringA(section, "MailPort1", port, file.c_str());
}

std::string Expected(int count) { return std::to_string(count) + " new e-mails"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr,
                 "usage: delivery_bench <postwren.dll> push|minute <host> <port> <user> <password> "
                 "<Maildir> <deliveries> <seed>\n");
    return 2;
  }
  const bool push = std::string(argv[2]) == "push";
  const std::string maildir = argv[7];
  const int deliveries = std::atoi(argv[8]);
  std::mt19937 random(static_cast<unsigned>(std::atoi(argv[9])));
  // Push: 0.5 to 3 s between one delivery seen and the next. The minute check: any moment of the
  // minute between two checks, as mail comes.
  std::uniform_int_distribution<int> pause(push ? 500 : 0, push ? 3000 : 60000);

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string settings = std::string(temp) + "delivery-bench-" + std::to_string(GetCurrentProcessId()) + ".ini";
  WriteSettings(settings, argv[3], argv[4], argv[5], argv[6]);

  dockhost::StandInDock dock;
  const dockhost::DockletModule* module = dock.LoadModule(argv[1]);
  if (!module) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  dockhost::DockletSlot* slot = dock.AddDocklet(*module, settings.c_str(), "Docklet");
  auto labels = [&] { return dock.Recorder().Labels(slot->Window()); };
  auto& instance = *static_cast<DockletInstance*>(slot->Instance());
  if (!dock.PumpUntil([&] { return labels().size() >= 2 && !instance.worker; }, 60000)) {
    std::fprintf(stderr, "the first check did not end\n");
    return 1;
  }
  int count = instance.accounts[0].messageCount;
  auto watchStatus = [&] {
    const int watch =
        instance.watches && !instance.watches->Entries().empty() ? instance.watches->Entries()[0].watch : 0;
    return instance.mailLibrary.watchStatus ? instance.mailLibrary.watchStatus(watch, nullptr, 0)
                                            : mail_library_api::kWatchUnknown;
  };
  if (push) {
    if (!dock.PumpUntil([&] { return watchStatus() == mail_library_api::kWatchPushing; }, 60000)) {
      std::fprintf(stderr, "the watch did not push (status %d)\n", watchStatus());
      return 1;
    }
    KillTimer(slot->Window(), kCheckTimerId);
    dock.PumpUntil([&] { return !instance.worker; }, 20000);  // the check the watch's start asked for
  }

  for (int i = 1; i <= deliveries; ++i) {
    dock.PumpFor(static_cast<DWORD>(pause(random)));
    const double delivered = Deliver(maildir, i);
    ++count;
    double checkStarted = 0;  // when the docklet started the check the delivery caused
    const bool seen = dock.PumpUntil(
        [&] {
          if (!checkStarted && instance.worker) checkStarted = NowMilliseconds();
          return labels().back() == Expected(count);
        },
        kMissedAfterMs);
    const double now = NowMilliseconds();
    if (seen)
      std::printf("delivery %d %.1f %.1f\n", i, now - delivered, checkStarted ? checkStarted - delivered : 0.0);
    else
      std::printf("delivery %d missed\n", i);
    std::fflush(stdout);
    count = instance.accounts[0].messageCount;
  }
  std::printf("watch %d\n", watchStatus());
  dock.RemoveDocklet(slot);
  dock.UnloadModule(module);
  DeleteFileA(settings.c_str());
  return 0;
}
