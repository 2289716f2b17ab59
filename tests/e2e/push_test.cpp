// Push end to end: the real postwren.dll and postwren.func in the stand-in dock, watching Dovecot on
// loopback over IMAP with STARTTLS. The minute check is switched off after the first check, so whatever
// changes the label afterwards came through a watch, a resume or an address change.
#include <winsock2.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "dialog_entries.h"
#include "dock_fixture.h"
#include "dovecot_account_keys.h"
#include "menu_driver.h"
#include "other_imap_client.h"
#include "process_census.h"
#include "push_cycle.h"
#include "resource_ids.h"
#include "settings_section.h"
#include "switchable_proxy.h"
#include "test_servers.h"
#include "watch_set.h"

namespace {

// The Dovecot mailbox only this executable changes.
constexpr char kUser[] = "scratch16";
constexpr char kChecking[] = "Checking for new e-mails...";
// Generous: the watch itself takes about a second; the minute check would take up to 60.
constexpr DWORD kPushWait = 10000;

class Push : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    servers_.ClearMailbox(kUser);
    settings_ = test_paths::NewTempFolder("push") + "settings.ini";
  }

  SettingsValues ImapAccount(int n, const char* name, int port = 0, const char* password = nullptr) const {
    return AccountKeys(n, name, "imap://" + servers_.Get("dovecot_host"),
                       port ? port : servers_.Port("dovecot_imap_port"), kUser,
                       password ? password : servers_.Get("scratch_password"));
  }
  // The same mailbox over POP3: never watched.
  SettingsValues PopAccount(int n, const char* name) const { return DovecotAccountKeys(servers_, n, name, kUser); }

  // A docklet with these accounts once its first check has ended, its minute check switched off.
  dockhost::DockletSlot* AddWith(const std::vector<SettingsValues>& accounts) {
    SettingsValues values = {
        {"AccountsCount", std::to_string(accounts.size())}, {"Animation", "0"}, {"Attention", "1"}};
    for (const SettingsValues& account : accounts) values.insert(values.end(), account.begin(), account.end());
    WriteSettingsSection(settings_, "Docklet", values);
    dockhost::DockletSlot* slot = AddDocklet(settings_.c_str(), "Docklet");
    EXPECT_TRUE(WaitForLabels(slot, 2)) << "the first check did not end";
    KillTimer(slot->Window(), kCheckTimerId);
    return slot;
  }

  void Deliver(const char* subject) const {
    servers_.Deliver(kUser, test_servers::SimpleMessage("Ann Lee <ann@example.org>", subject, "Hi\r\n"));
  }

  static const WatchSet* WatchesOf(dockhost::DockletSlot* slot) { return InstanceOf(slot).watches.get(); }
  static int WatchOf(dockhost::DockletSlot* slot, size_t account) {
    const WatchSet* watches = WatchesOf(slot);
    return watches && account < watches->Entries().size() ? watches->Entries()[account].watch : 0;
  }
  static int StatusOf(dockhost::DockletSlot* slot, int watch) {
    return InstanceOf(slot).mailLibrary.watchStatus(watch, nullptr, 0);
  }
  // The watch's status and reason, and the account's watch now, for a failure's message.
  static std::string Described(dockhost::DockletSlot* slot, int watch) {
    char reason[mail_library_api::kReasonBufferSize] = {};
    const int status = InstanceOf(slot).mailLibrary.watchStatus(watch, reason, sizeof reason);
    return "status " + std::to_string(status) + " (" + reason + "), the account's watch now " +
           std::to_string(WatchOf(slot, 0));
  }
  // Pumps until the account's watch pushes and the check its start asked for has ended.
  bool WaitPushing(dockhost::DockletSlot* slot, size_t account) {
    const bool pushing = dock_->PumpUntil(
        [&] { return StatusOf(slot, WatchOf(slot, account)) == mail_library_api::kWatchPushing; }, 20000);
    dock_->PumpFor(200);  // the watch's own message about it
    return pushing && WaitIdle(slot);
  }
  bool WaitIdle(dockhost::DockletSlot* slot) {
    return dock_->PumpUntil(
        [&] { return InstanceOf(slot).worker == nullptr && InstanceOf(slot).pendingChecks.empty(); }, 20000);
  }
  bool WaitForLabel(dockhost::DockletSlot* slot, const std::string& label, DWORD timeout = kPushWait) {
    return dock_->PumpUntil([&] { return !Labels(slot).empty() && Labels(slot).back() == label; }, timeout);
  }
  size_t Count(dockhost::DockletSlot* slot, const std::string& label, size_t from) const {
    const std::vector<std::string> all = Labels(slot);
    return static_cast<size_t>(
        std::count(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end(), label));
  }
  size_t Attentions(dockhost::DockletSlot* slot) const {
    return dock_->Recorder().EventsOf(dockhost::HostCall::kAttention, slot->Window()).size();
  }

  // Threads of this process that began in a module of the docklet folder (the docklet's workers, the
  // mail library's watch threads).
  static int ThreadsStartedInDockletFolder() {
    using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto query =
        reinterpret_cast<QueryFn>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread"));
    constexpr int kThreadStartAddress = 9;  // ThreadQuerySetWin32StartAddress
    const std::string folder = test_paths::DockletFolder();
    int count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
      HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
      void* start = nullptr;
      HMODULE module = nullptr;
      char path[MAX_PATH] = {};
      if (thread && query && query(thread, kThreadStartAddress, &start, sizeof start, nullptr) == 0 &&
          GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCSTR>(start), &module) &&
          GetModuleFileNameA(module, path, MAX_PATH) && _strnicmp(path, folder.c_str(), folder.size()) == 0)
        ++count;
      if (thread) CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return count;
  }

  test_servers::Servers servers_;
  std::string settings_;
};

TEST_F(Push, ADeliveryReachesTheLabelWithoutTheMinuteCheck) {
  Deliver("One");
  auto* slot = AddWith({ImapAccount(1, "Work")});
  ASSERT_EQ(Labels(slot).back(), "1 new e-mails");
  ASSERT_TRUE(WaitPushing(slot, 0));
  const size_t labels = Labels(slot).size();
  const size_t attentions = Attentions(slot);

  const DWORD delivered = GetTickCount();
  Deliver("Two");
  ASSERT_TRUE(WaitForLabel(slot, "2 new e-mails")) << "the watch did not announce the delivery";
  RecordProperty("delivery_to_label_ms", static_cast<int>(GetTickCount() - delivered));
  EXPECT_EQ(Count(slot, kChecking, labels), 0u) << "a full check ran: the label came from no watch";
  EXPECT_EQ(InstanceOf(slot).accounts[0].messageCount, 2);
  EXPECT_TRUE(dock_->PumpUntil([&] { return Attentions(slot) == attentions + 1; }, 2000))
      << "new mail by push is announced as after any check";
}

TEST_F(Push, AnOpenPreviewerAsksToRefreshAsAfterAnyCheck) {
  Deliver("One");
  auto* slot = AddWith({ImapAccount(1, "Work")});
  ASSERT_TRUE(WaitPushing(slot, 0));
  dialog_driver::MessageBoxSeen question;
  std::vector<std::string> accountsAfter;
  DriverThread driver([&] {
    dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
    ASSERT_TRUE(previewer);
    EXPECT_EQ(previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS), (std::vector<std::string>{"Work (1)"}));
    Deliver("Two");
    question = dialog_driver::AnswerMessageBox("New e-mails", IDYES, kPushWait);
    dialog_driver::WaitFor([&] { return previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS).front() == "Work (2)"; });
    accountsAfter = previewer.ComboItems(IDC_PREVIEWER_ACCOUNTS);
    previewer.Close();
  });
  EXPECT_TRUE(slot->LeftClick());
  driver.Join();
  EXPECT_TRUE(question.seen) << "the watch's check did not ask to refresh the open previewer";
  EXPECT_EQ(accountsAfter, (std::vector<std::string>{"Work (2)"}));
  EXPECT_TRUE(WaitForLabel(slot, "2 new e-mails"));
}

TEST_F(Push, AMessageReadByAnotherClientLowersTheCount) {
  Deliver("One");
  Deliver("Two");
  auto* slot = AddWith({ImapAccount(1, "Work")});
  ASSERT_EQ(Labels(slot).back(), "2 new e-mails");
  ASSERT_TRUE(WaitPushing(slot, 0));
  const size_t labels = Labels(slot).size();

  OtherImapClient other(servers_.Port("dovecot_plain_imap_port"), kUser, servers_.Get("scratch_password"));
  ASSERT_TRUE(other.Ready());
  ASSERT_TRUE(other.Command("STORE 1 +FLAGS (\\Seen)"));
  ASSERT_TRUE(WaitForLabel(slot, "1 new e-mails")) << "the watch did not announce the flag";
  EXPECT_EQ(Count(slot, kChecking, labels), 0u);
  EXPECT_EQ(InstanceOf(slot).accounts[0].messageCount, 1);
}

TEST_F(Push, ResumeChecksEveryAccountAtOnce) {
  Deliver("One");
  // Two views of one mailbox: Work is watched, Home (POP3) is not.
  auto* slot = AddWith({ImapAccount(1, "Work"), PopAccount(2, "Home")});
  ASSERT_EQ(Labels(slot).back(), "2 new e-mails");
  ASSERT_EQ(WatchOf(slot, 1), 0) << "a POP3 account is not watched";
  ASSERT_TRUE(WaitPushing(slot, 0));

  // The delivery reaches the watched account alone.
  Deliver("Two");
  ASSERT_TRUE(WaitForLabel(slot, "3 new e-mails"));
  ASSERT_TRUE(WaitIdle(slot));
  EXPECT_EQ(InstanceOf(slot).accounts[1].messageCount, 1);

  const HWND power = InstanceOf(slot).powerWindow.get();
  ASSERT_NE(power, nullptr);
  EXPECT_EQ(GetAncestor(power, GA_PARENT), GetDesktopWindow()) << "broadcasts reach top-level windows only";
  EXPECT_FALSE(IsWindowVisible(power));

  // Going to sleep checks nothing; waking up checks every account.
  const size_t labels = Labels(slot).size();
  SendMessageA(power, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
  dock_->PumpFor(500);
  EXPECT_EQ(Labels(slot).size(), labels);
  SendMessageA(power, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  ASSERT_TRUE(WaitForLabel(slot, "4 new e-mails"));
  EXPECT_EQ(Count(slot, kChecking, labels), 1u);
  EXPECT_EQ(InstanceOf(slot).accounts[1].messageCount, 2);
}

TEST_F(Push, ResumeReconnectsAWatchThatWaitsToReconnect) {
  SwitchableProxy proxy(servers_.Port("dovecot_imap_port"));
  auto* slot = AddWith({ImapAccount(1, "Work", proxy.Port())});
  ASSERT_TRUE(WaitPushing(slot, 0));
  const int watch = WatchOf(slot, 0);

  // The server goes away: the watch dies and waits longer at each failed try.
  proxy.SetUp(false);
  proxy.DropConnections();
  ASSERT_TRUE(dock_->PumpUntil([&] { return StatusOf(slot, watch) == mail_library_api::kWatchConnecting; }, 20000));
  dock_->PumpFor(8000);  // several tries: the next one is seconds away
  proxy.SetUp(true);

  SendMessageA(InstanceOf(slot).powerWindow.get(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
  EXPECT_TRUE(dock_->PumpUntil([&] { return StatusOf(slot, watch) == mail_library_api::kWatchPushing; }, 3000))
      << "the watch waited for its backoff instead of reconnecting at once: " << Described(slot, watch);
  dock_->RemoveDocklet(slot);  // its connection ends before the proxy does
  dock_->PumpFor(1000);
}

TEST_F(Push, ABurstOfAddressChangesChecksEveryAccountOnce) {
  Deliver("One");
  auto* slot = AddWith({PopAccount(1, "Home")});
  ASSERT_EQ(Labels(slot).back(), "1 new e-mails");
  const AddressChangeWatch& changes = InstanceOf(slot).addressChanges;
  ASSERT_TRUE(changes.Started());
  Deliver("Two");
  const size_t labels = Labels(slot).size();

  // What the system does when an adapter comes up: several notices in a row.
  for (int i = 0; i < 3; ++i) {
    SetEvent(changes.Event());
    dock_->PumpFor(300);
  }
  dock_->PumpFor(1000);
  EXPECT_EQ(Labels(slot).size(), labels) << "checked before the burst had settled";
  ASSERT_TRUE(WaitForLabel(slot, "2 new e-mails", 5000));
  dock_->PumpFor(2500);
  EXPECT_EQ(Count(slot, kChecking, labels), 1u) << "one check for the whole burst";

  // The notice is asked for again after each one.
  const size_t after = Labels(slot).size();
  SetEvent(changes.Event());
  ASSERT_TRUE(dock_->PumpUntil([&] { return Count(slot, kChecking, after) == 1; }, 5000));
}

TEST_F(Push, EditingAnAccountRestartsItsWatchAndRemovingItEndsIt) {
  SwitchableProxy proxy(servers_.Port("dovecot_imap_port"));
  auto* slot = AddWith({ImapAccount(1, "Work")});
  ASSERT_TRUE(WaitPushing(slot, 0));
  const int first = WatchOf(slot, 0);

  auto inAccountsDialog = [&](const std::function<void(const dialog_driver::Dialog&)>& user) {
    DriverThread driver([&] {
      const dialog_driver::EntryOpening opening = dialog_driver::OpenEntry(dialog_driver::Entry::kAccounts);
      ASSERT_TRUE(opening.dialog);
      user(opening.dialog);
    });
    dock_->PumpFor(20);
    EXPECT_EQ(slot->RightClick(), TRUE);
    driver.Join();
  };

  // Another port to the same server: a new watch, the old one ended.
  inAccountsDialog([&](const dialog_driver::Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    dialog.SetText(IDC_ACCOUNT_PORT, std::to_string(proxy.Port()));
    dialog.Click(IDC_ACCOUNT_SAVE);
    dialog.Click(IDOK);
  });
  const int second = WatchOf(slot, 0);
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(StatusOf(slot, first), mail_library_api::kWatchUnknown);
  ASSERT_TRUE(WaitPushing(slot, 0));
  Deliver("Through the new watch");
  EXPECT_TRUE(WaitForLabel(slot, "1 new e-mails"));

  // Removed: its watch ends with it.
  inAccountsDialog([&](const dialog_driver::Dialog& dialog) {
    dialog.SelectListItem(IDC_ACCOUNT_LIST, 0);
    dialog.Click(IDC_ACCOUNT_DELETE);
    dialog.Click(IDOK);
  });
  EXPECT_TRUE(WatchesOf(slot)->Entries().empty());
  EXPECT_EQ(StatusOf(slot, second), mail_library_api::kWatchUnknown);
}

TEST_F(Push, ACheckByHandRetriesARefusedLogin) {
  auto* slot = AddWith({ImapAccount(1, "Work", 0, "wrong password")});
  EXPECT_EQ(Labels(slot).back(), "no new e-mails (failed: Work)");
  const int watch = WatchOf(slot, 0);
  ASSERT_TRUE(dock_->PumpUntil([&] { return StatusOf(slot, watch) == mail_library_api::kWatchLoginRefused; }, 20000));
  ASSERT_TRUE(WaitIdle(slot));
  dock_->PumpFor(2000);
  EXPECT_EQ(StatusOf(slot, watch), mail_library_api::kWatchLoginRefused)
      << "a refused login is not tried again by itself";

  DriverThread driver([] {
    dialog_driver::MenuDriver menu;
    ASSERT_TRUE(menu.WaitOpen());
    ASSERT_TRUE(menu.Choose({"Check for new e-mails now"}));
  });
  dock_->PumpFor(20);
  EXPECT_EQ(slot->RightClick(), TRUE);
  driver.Join();
  // The command ran as the menu closed: the watch is trying again.
  EXPECT_EQ(StatusOf(slot, watch), mail_library_api::kWatchConnecting);
  EXPECT_TRUE(dock_->PumpUntil([&] { return StatusOf(slot, watch) == mail_library_api::kWatchLoginRefused; }, 20000));
  ASSERT_TRUE(WaitIdle(slot));
  EXPECT_EQ(Labels(slot).back(), "no new e-mails (failed: Work)");
}

TEST_F(Push, ACheckOfOneAccountKeepsTheOthersFailure) {
  SwitchableProxy proxy(servers_.Port("dovecot_port"));
  SettingsValues home =
      AccountKeys(2, "Home", servers_.Get("dovecot_host"), proxy.Port(), kUser, servers_.Get("scratch_password"));
  proxy.SetUp(false);
  auto* slot = AddWith({ImapAccount(1, "Work"), home});
  EXPECT_EQ(Labels(slot).back(), "no new e-mails (failed: Home)");
  ASSERT_TRUE(WaitPushing(slot, 0));
  proxy.SetUp(true);  // back, but nothing checks Home until the next full check

  Deliver("One");
  ASSERT_TRUE(WaitForLabel(slot, "1 new e-mails (failed: Home)")) << "Work's check dropped Home's failure";
  ASSERT_TRUE(WaitIdle(slot));
  SendMessageA(InstanceOf(slot).powerWindow.get(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  EXPECT_TRUE(WaitForLabel(slot, "2 new e-mails")) << "Home's success ends its failure";
}

TEST_F(Push, WithALibraryWithoutWatchesTheMinuteCheckIsAllThereIs) {
  // A copy of postwren.dll beside a postwren.func that has CheckMail, GetMail and DeleteMail only.
  const std::string folder = test_paths::FromLinux(LEGACY_DOCKLET_FOLDER) + "\\";
  ASSERT_TRUE(CopyFileA((test_paths::DockletFolder() + "postwren.dll").c_str(),
                        (folder + "postwren-unwatched.dll").c_str(), FALSE));
  const dockhost::DockletModule* legacy = dock_->LoadModule(folder + "postwren-unwatched.dll");
  ASSERT_NE(legacy, nullptr);
  WriteSettingsSection(settings_, "Docklet", {{"AccountsCount", "1"}, {"Animation", "0"}});
  WriteSettingsSection(settings_, "Docklet", ImapAccount(1, "Work"));
  auto* slot = dock_->AddDocklet(*legacy, settings_.c_str(), "Docklet");
  ASSERT_TRUE(WaitForLabels(slot, 2));
  KillTimer(slot->Window(), kCheckTimerId);
  EXPECT_FALSE(InstanceOf(slot).mailLibrary.CanWatch());
  EXPECT_EQ(InstanceOf(slot).watches, nullptr);

  Deliver("One");
  dock_->PumpFor(3000);
  EXPECT_EQ(Labels(slot).back(), "no new e-mails") << "something but the minute check changed the label";
  Tick(slot, kCheckTimerId);
  EXPECT_TRUE(WaitForLabel(slot, "1 new e-mails"));
  dock_->RemoveDocklet(slot);
}

// The dock removes the docklet while it watches and unloads its module: quickly, and everything the
// watches held goes with them.
TEST_F(Push, DestroyAndUnloadWhileWatchingLeaveNothingBehind) {
  const std::string path = test_paths::DockletFolder() + "postwren.dll";
  auto cycle = [&](bool timed) {
    if (!module_) module_ = dock_->LoadModule(path);
    ASSERT_NE(module_, nullptr);
    auto* slot = AddWith({ImapAccount(1, "Work"), ImapAccount(2, "Again")});
    ASSERT_TRUE(WaitPushing(slot, 0));
    ASSERT_TRUE(WaitPushing(slot, 1));
    const int first = WatchOf(slot, 0), second = WatchOf(slot, 1);
    const auto status = InstanceOf(slot).mailLibrary.watchStatus;
    const DWORD start = GetTickCount();
    RemoveDockletAndUnloadModule(slot);
    if (timed) {
      EXPECT_LT(GetTickCount() - start, 1000u);
    }
    EXPECT_TRUE(dock_->PumpUntil([&] { return GetModuleHandleA(path.c_str()) == nullptr; }, 10000))
        << "the docklet module stayed loaded";
    // The mail library stays for the process: its watches are gone.
    EXPECT_EQ(status(first, nullptr, 0), mail_library_api::kWatchUnknown);
    EXPECT_EQ(status(second, nullptr, 0), mail_library_api::kWatchUnknown);
  };
  cycle(false);  // the first loads create what stays for the process
  dock_->PumpFor(1000);
  const int threads = process_census::Threads(), handles = process_census::Handles();
  for (int round = 0; round < 3; ++round) cycle(true);
  // The docklet's and the library's own threads end within a second; the system's thread pool keeps
  // its idle threads a few seconds longer (about 5 under Wine).
  EXPECT_TRUE(dock_->PumpUntil([&] { return ThreadsStartedInDockletFolder() == 0; }, 1500))
      << ThreadsStartedInDockletFolder() << " threads of the docklet's modules outlived them";
  EXPECT_TRUE(dock_->PumpUntil([&] { return process_census::Threads() <= threads; }, 10000))
      << "threads: " << process_census::Threads() << " (were " << threads << ")";
  EXPECT_LE(process_census::Handles(), handles + 2) << "handles grew over create, watch, destroy and unload";
}

}  // namespace
