// A stand-in dock whose docklets watch two Dovecot accounts: "Work" with three messages of known
// subjects and bodies, and "Home" with none. Tests open the docklet's previewer and menu through the
// real exports and drive them from a second thread (dialog_driver.h).
#pragma once
#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "dock_fixture.h"
#include "dovecot_account_keys.h"
#include "resource_ids.h"
#include "settings_section.h"
#include "test_servers.h"

struct DeliveredMessage {
  std::string subject;
  std::string body;
  std::string file;  // the file name Dovecot was given (it appends flags once it has seen it)
};

class MailboxDockFixture : public DockFixture {
 protected:
  // Each test executable that uses the fixture names the two Dovecot users it alone changes.
  MailboxDockFixture(const char* workUser, const char* homeUser) : workUser_(workUser), homeUser_(homeUser) {}

  void SetUp() override {
    DockFixture::SetUp();
    servers_.ClearMailbox(homeUser_);
    FillWorkMailbox();
    settings_ = test_paths::NewTempFolder("mailbox-dock") + "settings.ini";
  }

  // Work's mailbox holds the three messages again, and nothing else.
  void FillWorkMailbox() {
    servers_.ClearMailbox(workUser_);
    delivered_.clear();
    for (const char* subject : {"Alpha", "Bravo", "Charlie"}) {
      DeliveredMessage message{subject, std::string("Body of ") + subject + " message.", ""};
      message.file = servers_.Deliver(
          workUser_, test_servers::SimpleMessage("Ann Lee <ann@example.org>", message.subject, message.body + "\r\n"));
      delivered_.push_back(message);
    }
  }

  // A docklet with both accounts (and `extra` settings), once its first check has stored their lines; of
  // `module` when given, else of the docklet folder's postwren.dll.
  dockhost::DockletSlot* AddMailDocklet(const SettingsValues& extra = {}, const char* section = "Docklet",
                                        const dockhost::DockletModule* module = nullptr) {
    SettingsValues values = {{"AccountsCount", "2"}, {"Animation", "0"}, {"Attention", "0"}};
    for (auto& kv : Account(1, "Work", workUser_)) values.push_back(kv);
    for (auto& kv : Account(2, "Home", homeUser_)) values.push_back(kv);
    for (auto& kv : extra) values.push_back(kv);
    WriteSettingsSection(settings_, section, values);
    dockhost::DockletSlot* slot =
        module ? dock_->AddDocklet(*module, settings_.c_str(), section) : AddDocklet(settings_.c_str(), section);
    EXPECT_TRUE(WaitForLabels(slot, 2)) << "the first check did not end";
    return slot;
  }

  SettingsValues Account(int n, const char* name, const char* user) const {
    return DovecotAccountKeys(servers_, n, name, user);
  }

  // The line Dovecot's headers give message i (from 0) of Work.
  std::string LineOf(size_t i) const { return "Ann Lee - " + delivered_[i].subject; }

  // Which of the delivered messages are still on the server, by subject.
  std::vector<std::string> SubjectsOnServer() const {
    std::vector<std::string> files = servers_.MessageFiles(workUser_), subjects;
    for (const DeliveredMessage& message : delivered_)
      if (std::any_of(files.begin(), files.end(),
                      [&](const std::string& file) { return file.find(message.file) != std::string::npos; }))
        subjects.push_back(message.subject);
    return subjects;
  }
  // Takes message i off the server behind the docklet's back, as another mail client would.
  void RemoveFromServer(size_t i) const {
    for (const std::string& file : servers_.MessageFiles(workUser_))
      if (file.find(delivered_[i].file) != std::string::npos) DeleteFileA(file.c_str());
  }

  // Opens the previewer with a left click and runs `body` on a driver thread while it is open; the
  // previewer is closed afterwards if `body` left it open. Returns whether it opened.
  bool WithPreviewer(dockhost::DockletSlot* slot, const std::function<void(dialog_driver::Dialog&)>& body) {
    bool opened = false;
    DriverThread driver([&] {
      dialog_driver::Dialog previewer = dialog_driver::WaitForDialog("E-mail previewer");
      opened = previewer.Valid();
      if (!opened) return;
      body(previewer);
      if (previewer.Valid()) previewer.Close();
    });
    EXPECT_TRUE(slot->LeftClick());
    driver.Join();
    return opened;
  }

  // Waits until a Get or Delete has ended: the status line is cleared and Get can be clicked again.
  static bool WaitForAction(const dialog_driver::Dialog& previewer, DWORD timeout = 20000) {
    return dialog_driver::WaitFor(
        [&] { return previewer.Text(IDC_PREVIEWER_STATUS).empty() && previewer.Enabled(IDC_PREVIEWER_GET); }, timeout);
  }

  test_servers::Servers servers_;
  const char* workUser_;
  const char* homeUser_;
  std::vector<DeliveredMessage> delivered_;
  std::string settings_;
};
