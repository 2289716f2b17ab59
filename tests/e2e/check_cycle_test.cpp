// The check cycle end to end: the real postwren.dll, postwren.func and chimebox.func in the stand-in
// dock, against Dovecot on loopback (tests/servers).
// Winsock before anything that includes windows.h.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "dock_fixture.h"
#include "settings_section.h"
#include "silent_server.h"
#include "switchable_proxy.h"
#include "test_servers.h"

namespace {

// Mailboxes of the shared Dovecot that only these tests use.
constexpr char kUser[] = "scratch10";
constexpr char kOtherUser[] = "scratch11";

// A file that does not exist yet reads as empty, which lets a test poll the capture file before
// the first sound is written.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A short 16-bit mono chime as a WAV file; returns its PCM samples.
std::string WriteChime(const std::string& path) {
  std::string pcm;
  // A quarter of a second at 22050 samples per second: 5512 samples, or 11024 bytes, of an 880 Hz
  // sine.
  for (int i = 0; i < 22050 / 4; ++i) {
    auto sample = static_cast<int16_t>(9000 * std::sin(i * 2 * 3.14159265 * 880 / 22050));
    pcm.append(reinterpret_cast<const char*>(&sample), 2);
  }
  // Copies the number's bytes as they lie in memory, which on little-endian Windows is the byte
  // order WAV asks for.
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36, plus the samples. The byte rate 44100 is 22050 samples of 2
  // bytes.
  std::string wav = "RIFF" + u32(36 + static_cast<uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                    u32(22050) + u32(44100) + u16(2) + u16(16) + "data" + u32(static_cast<uint32_t>(pcm.size())) + pcm;
  std::ofstream(path, std::ios::binary) << wav;
  return pcm;
}

class CheckCycle : public DockFixture {
 protected:
  // The mailboxes live on a shared server and outlast a test, so both are emptied before each one;
  // the counts expected below rely on that.
  void SetUp() override {
    DockFixture::SetUp();
    folder_ = test_paths::NewTempFolder("cycle");
    settings_ = folder_ + "settings.ini";
    servers_.ClearMailbox(kUser);
    servers_.ClearMailbox(kOtherUser);
  }
  // Without CAPTURE_DIR the capture is looked for in the current folder.
  static std::string CapturedSound() {
    const char* folder = getenv("CAPTURE_DIR");
    return std::string(folder ? folder : ".") + "\\pcm.raw";
  }
  // Numbering restarts at 0 with each call, so the first message delivered to an emptied mailbox
  // is "Note 0".
  void Deliver(const char* user, int count) {
    for (int i = 0; i < count; ++i)
      servers_.Deliver(user,
                       test_servers::SimpleMessage("Ann Lee <ann@example.org>", "Note " + std::to_string(i), "Hi\r\n"));
  }
  SettingsValues Account(int n, const char* name, int port, const char* user) const {
    return AccountKeys(n, name, servers_.Get("dovecot_host"), port, user, servers_.Get("scratch_password"));
  }
  // The file must be complete before the docklet is added: creation reads it and starts the first
  // check without any Tick.
  dockhost::DockletSlot* AddWithSettings(SettingsValues values) {
    WriteSettingsSection(settings_, "Docklet", values);
    return AddDocklet(settings_.c_str(), "Docklet");
  }
  // Labels set since the first `from` ones. The clamp makes a `from` beyond the end give an empty
  // list instead of an iterator out of range.
  std::vector<std::string> NewLabels(dockhost::DockletSlot* slot, size_t from) const {
    std::vector<std::string> all = Labels(slot);
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
  }
  size_t Attentions(dockhost::DockletSlot* slot) const {
    return dock_->Recorder().EventsOf(dockhost::HostCall::kAttention, slot->Window()).size();
  }
  size_t Images(dockhost::DockletSlot* slot) const {
    return dock_->Recorder().EventsOf(dockhost::HostCall::kSetImage, slot->Window()).size();
  }

  test_servers::Servers servers_;
  std::string folder_, settings_;
};

TEST_F(CheckCycle, NewMailIsAnnouncedOnceAndEndsWhenTheMailboxIsEmpty) {
  Deliver(kUser, 3);
  // Removes a capture left by an earlier run, so that the bytes compared later come from this one.
  DeleteFileA(CapturedSound().c_str());
  const std::string chime = folder_ + "chime.wav";
  const std::string pcm = WriteChime(chime);
  SettingsValues values = {{"AccountsCount", "1"}, {"Sound", "1"}, {"Soundfile", chime}, {"Attention", "1"}};
  for (auto& kv : Account(1, "Inbox", servers_.Port("dovecot_port"), kUser)) values.push_back(kv);
  auto* slot = AddWithSettings(values);
  DockletInstance& instance = InstanceOf(slot);

  // The first check sets three labels here, the later ones two each, hence the waits for 3, 5 and
  // 7 labels in all.
  ASSERT_TRUE(WaitForLabels(slot, 3));
  EXPECT_EQ(Labels(slot), (std::vector<std::string>{"Checking for new e-mails...", "3 new e-mails", "3 new e-mails"}));
  EXPECT_EQ(Attentions(slot), 1u);
  EXPECT_EQ(instance.accounts[0].messageCount, 3);
  EXPECT_STREQ(instance.accounts[0].headerList, "Ann Lee - Note 0");

  // The animation runs with the count drawn on every frame, and the sound starts within a second.
  const size_t imagesAtEnd = Images(slot);
  // Five further images show that the timer keeps drawing, not just that one image came with the
  // result.
  ASSERT_TRUE(dock_->PumpUntil([&] { return Images(slot) >= imagesAtEnd + 5 && instance.soundPlayer.playing; }, 3000));
  const dockhost::RecordedImage frame = dock_->Recorder().LastImage(slot->Window());
  int red = 0;
  // Looks only at the 48 by 48 pixels from (40, 40). The mask drops the lowest byte, so 0xFFFF0000
  // and 0xFFFF0030 both count, but 0xFFFE0000 does not.
  for (int y = 40; y < 88; ++y)
    for (int x = 40; x < 88; ++x)
      if ((frame.At(x, y) & 0xFFFFFF00u) == 0xFFFF0000u) ++red;
  EXPECT_GT(red, 30) << "no red count on the animation frame";

  // What was played is the chime itself.
  const std::string captured = CapturedSound();
  // The capture grows while the sound plays, so wait for the full length first. Only that much is
  // compared, as more bytes may follow.
  ASSERT_TRUE(dock_->PumpUntil([&] { return ReadBytes(captured).size() >= pcm.size(); }, 5000)) << captured;
  EXPECT_EQ(ReadBytes(captured).substr(0, pcm.size()), pcm);

  // The same three messages at the next check start nothing new.
  const int playing = instance.soundPlayer.playing;
  // Delivers the timer message directly instead of waiting for the check interval to pass.
  Tick(slot, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot, 5));
  EXPECT_EQ(NewLabels(slot, 3), (std::vector<std::string>{"Checking for new e-mails...", "3 new e-mails"}));
  // Longer than the second within which a sound would start, so an unchanged `playing` really
  // means that none was started.
  dock_->PumpFor(1200);
  EXPECT_EQ(Attentions(slot), 1u);
  EXPECT_EQ(instance.soundPlayer.playing, playing);
  const size_t imagesBefore = Images(slot);
  dock_->PumpFor(300);
  EXPECT_GT(Images(slot), imagesBefore) << "the animation stopped although mail still waits";

  // All mail deleted on the server: the label says so, the animation ends, the sound is stopped.
  servers_.ClearMailbox(kUser);
  Tick(slot, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot, 7));
  EXPECT_EQ(NewLabels(slot, 5), (std::vector<std::string>{"Checking for new e-mails...", "no new e-mails"}));
  ASSERT_TRUE(dock_->PumpUntil([&] { return instance.soundPlayer.playing == 0; }, 2000));
  // Counted only after the sound has stopped; from here not a single further image may arrive.
  const size_t imagesAfter = Images(slot);
  dock_->PumpFor(400);
  EXPECT_EQ(Images(slot), imagesAfter) << "the animation timer still runs";
}

TEST_F(CheckCycle, AFailedServerKeepsItsCountsAndIsNamedInTheLabel) {
  Deliver(kUser, 2);
  Deliver(kOtherUser, 1);
  // Only the first account goes through the proxy, so it can fail while the second still reaches
  // the same server directly.
  SwitchableProxy proxy(servers_.Port("dovecot_port"));
  SettingsValues values = {{"AccountsCount", "2"}, {"Animation", "0"}};
  for (auto& kv : Account(1, "Inbox", proxy.Port(), kUser)) values.push_back(kv);
  for (auto& kv : Account(2, "Other", servers_.Port("dovecot_port"), kOtherUser)) values.push_back(kv);
  auto* slot = AddWithSettings(values);
  DockletInstance& instance = InstanceOf(slot);
  ASSERT_TRUE(WaitForLabels(slot, 3));
  EXPECT_EQ(Labels(slot).back(), "3 new e-mails");

  // This is the proxy's own switch, not the fixture's SetUp. The count kept for Inbox (2) plus the
  // one for Other (1) still gives 3 in the label.
  proxy.SetUp(false);
  Tick(slot, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot, 5));
  EXPECT_EQ(NewLabels(slot, 3),
            (std::vector<std::string>{"Checking for new e-mails...", "3 new e-mails (failed: Inbox)"}));
  EXPECT_EQ(instance.accounts[0].messageCount, 2);
  EXPECT_STREQ(instance.accounts[0].headerList, "Ann Lee - Note 0");

  // Back again: its mail is not new mail.
  proxy.SetUp(true);
  Tick(slot, kCheckTimerId);
  ASSERT_TRUE(WaitForLabels(slot, 7));
  EXPECT_EQ(NewLabels(slot, 5), (std::vector<std::string>{"Checking for new e-mails...", "3 new e-mails"}));
  // The single attention is the one from the first check. Had the failure reset the count to 0,
  // the two messages would look new on the return of the server.
  EXPECT_EQ(Attentions(slot), 1u);
  EXPECT_FALSE(instance.newMailArrived);
}

TEST_F(CheckCycle, AnswersGoToTheAccountTheyWereAskedForAndNoSecondCheckStarts) {
  Deliver(kUser, 2);
  SilentServer silent;
  SettingsValues values = {{"AccountsCount", "2"}, {"Animation", "0"}};
  for (auto& kv : AccountKeys(1, "Slow", "127.0.0.1", silent.Port())) values.push_back(kv);
  for (auto& kv : Account(2, "Inbox", servers_.Port("dovecot_port"), kUser)) values.push_back(kv);
  auto* slot = AddWithSettings(values);
  DockletInstance& instance = InstanceOf(slot);
  // One connection means that the worker is now stuck at the first account, with the second still
  // to be asked.
  ASSERT_TRUE(dock_->PumpUntil([&] { return silent.Connections() == 1; }, 5000));

  // While the worker waits: a second request is dropped without a trace.
  const size_t labels = Labels(slot).size();
  Tick(slot, kCheckTimerId);
  EXPECT_EQ(Labels(slot).size(), labels);
  EXPECT_EQ(silent.Connections(), 1);

  // The accounts dialog removes the slow account and adds one at the front meanwhile.
  instance.accounts.erase(instance.accounts.begin());
  MailAccount added = NewMailAccount(instance.nextAccountId++);
  CopyText(added.name, "Added");
  instance.accounts.insert(instance.accounts.begin(), added);
  silent.HangUp();

  // A null worker marks the end of the check; only then are the accounts compared.
  ASSERT_TRUE(dock_->PumpUntil([&] { return instance.worker == nullptr; }, 20000));
  EXPECT_EQ(instance.accounts[0].messageCount, 0);
  EXPECT_EQ(instance.accounts[1].messageCount, 2);
  EXPECT_EQ(Labels(slot).back(), "2 new e-mails") << "the removed account's failure is not reported";
}

}  // namespace
