// The endurance run: the real postwren.dll in the stand-in dock with ten accounts (Dovecot and fault
// scenarios), its check cycle triggered back to back, the previewer's Get and Delete and the context
// menu used in between, and the process's handles, GDI objects, threads, windows and private bytes
// counted at the start and every few hundred checks. See README.md.
//
// Usage: soak_bench.exe --servers <servers.env> [--checks N] [--every N]   (run by bench/soak/run.sh)
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "figures_table.h"
#include "instance.h"
#include "process_figures.h"
#include "soak_accounts.h"
#include "soak_errors.h"
#include "soak_mailboxes.h"
#include "stand_in_dock.h"
#include "stopwatch.h"
#include "test_paths.h"
#include "user_sessions.h"

namespace {

using soak::SoakErrors;

constexpr int kInitialMessages = 30;
// What happens at which check (numbered from 1): every tenth check runs inside the previewer, every
// tenth from the fifth on follows a menu opening, new mail comes every twentieth.
constexpr int kPreviewerEvery = 10;
constexpr int kMenuOffset = 5;
constexpr int kDeliverEvery = 20;
constexpr int kDeliverOffset = 7;
constexpr int kWarmUpChecks = 200;
// A bound for failure, never a measurement: a check asks ten servers, each read limited to 30 s.
constexpr DWORD kCheckTimeout = 10 * 60 * 1000;
// How long no check may have run before a census: a worker that has just posted its last answer is
// still on its way out, and a watch that saw the last check's change starts a check of its account.
constexpr DWORD kQuietBeforeCensus = 500;

struct Options {
  std::string serversEnv;
  int checks = 2000;
  int every = 200;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--servers")) {
      options.serversEnv = argv[i + 1];
    } else if (!std::strcmp(argv[i], "--checks")) {
      options.checks = std::max(1, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--every")) {
      options.every = std::max(1, std::atoi(argv[i + 1]));
    } else {
      return false;
    }
  }
  if (argc % 2 == 0) return false;
  if (options.checks < options.every) options.every = std::max(1, options.checks / 4);
  return !options.serversEnv.empty();
}

// A short chime, so that new mail plays a sound as a user would have it.
std::string WriteChime(const std::string& folder) {
  std::string pcm;
  for (int i = 0; i < 22050 / 8; ++i) {
    const auto sample = static_cast<int16_t>(6000 * std::sin(i * 2 * 3.14159265 * 660 / 22050));
    pcm.append(reinterpret_cast<const char*>(&sample), 2);
  }
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  const std::string path = folder + "chime.wav";
  std::ofstream(path, std::ios::binary) << "RIFF" + u32(36 + static_cast<uint32_t>(pcm.size())) + "WAVEfmt " + u32(16) +
                                               u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16) + "data" +
                                               u32(static_cast<uint32_t>(pcm.size())) + pcm;
  return path;
}

// The accounts whose failure the last check's label names ("... (failed: A, B)").
std::vector<std::string> FailedInLabel(const std::string& label) {
  std::vector<std::string> names;
  const std::string marker = " (failed: ";
  const std::size_t start = label.rfind(marker);
  if (start == std::string::npos) return names;
  std::string list = label.substr(start + marker.size());
  if (!list.empty() && list.back() == ')') list.pop_back();
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t comma = std::min(list.find(", ", from), list.size());
    names.push_back(list.substr(from, comma - from));
    from = comma + 2;
  }
  return names;
}

class SoakRun {
 public:
  SoakRun(const Options& options, const test_servers::Servers& servers)
      : options_(options), accounts_(soak::TenAccounts(servers)), mailboxes_(servers, accounts_) {
    for (std::size_t i = 0; i < accounts_.size(); ++i)
      if (accounts_[i].DovecotAccount()) dovecot_.push_back(i);
  }

  int Run();

 private:
  bool Start();
  bool RunCheck(int check);
  bool TimerCheck(int check);
  // `timed`: the check alone was waited for (not a previewer session around it).
  bool AwaitCheckEnd(int check, double started, bool timed);
  void JudgeCheck(int check);
  bool AwaitNoCheckInFlight(int check);
  bool Census(int check);
  void Finish();

  DockletInstance& Instance() const { return *static_cast<DockletInstance*>(slot_->Instance()); }
  std::size_t DovecotAccount(int n) const { return dovecot_[static_cast<std::size_t>(n) % dovecot_.size()]; }

  const Options& options_;
  std::vector<soak::SoakAccount> accounts_;
  std::vector<std::size_t> dovecot_;
  soak::SoakMailboxes mailboxes_;
  SoakErrors errors_;
  std::unique_ptr<dockhost::StandInDock> dock_;
  const dockhost::DockletModule* module_ = nullptr;
  dockhost::DockletSlot* slot_ = nullptr;
  std::vector<soak::CensusRow> rows_;
  double firstCheckEnded_ = 0;
  int checksStarted_ = 0;  // by the run and by the docklet's own minute timer alike
  int previewerSessions_ = 0, menuSessions_ = 0, answeredNo_ = 0, refreshQuestions_ = 0;
  double slowestCheck_ = 0, checkTime_ = 0;
  int timedChecks_ = 0;
};

bool SoakRun::Start() {
  mailboxes_.Fill(kInitialMessages);
  const std::string folder = test_paths::NewTempFolder("soak");
  const std::string settings = folder + "settings.ini";
  WriteSettingsSection(settings, "Docklet", soak::SoakSettings(accounts_, WriteChime(folder)));
  dock_ = std::make_unique<dockhost::StandInDock>();
  module_ = dock_->LoadModule(test_paths::DockletFolder() + "postwren.dll");
  if (!module_) {
    errors_.Add("setup", "postwren.dll not loadable from " + test_paths::DockletFolder());
    return false;
  }
  const double started = NowMilliseconds();
  slot_ = dock_->AddDocklet(*module_, settings.c_str(), "Docklet");
  if (!slot_ || !slot_->Instance()) {
    errors_.Add("setup", "the docklet was not created");
    return false;
  }
  // The first check starts with the docklet.
  if (!AwaitCheckEnd(0, started, true)) return false;
  JudgeCheck(0);
  firstCheckEnded_ = NowMilliseconds();
  return true;
}

bool SoakRun::AwaitCheckEnd(int check, double started, bool timed) {
  if (!dock_->PumpUntil([&] { return Instance().worker == nullptr; }, kCheckTimeout)) {
    errors_.Add("hang", "check " + std::to_string(check) + " did not end");
    return false;
  }
  if (!timed) return true;
  const double took = NowMilliseconds() - started;
  slowestCheck_ = std::max(slowestCheck_, took);
  checkTime_ += took;
  ++timedChecks_;
  return true;
}

// What the last check must have found: each Dovecot account's count, and exactly the scenarios made to
// fail named as failed.
void SoakRun::JudgeCheck(int check) {
  const DockletInstance& instance = Instance();
  std::vector<std::string> expectedFailures;
  for (std::size_t i = 0; i < accounts_.size(); ++i) {
    if (accounts_[i].checkFails) expectedFailures.push_back(accounts_[i].name);
    if (!accounts_[i].DovecotAccount()) continue;
    const int count = instance.accounts[i].messageCount, expected = mailboxes_.ExpectedCount(i);
    if (count != expected)
      errors_.Add("count", "check " + std::to_string(check) + ": " + accounts_[i].name + " has " +
                               std::to_string(count) + ", the server " + std::to_string(expected));
  }
  const std::vector<std::string> failed = FailedInLabel(slot_->Label());
  if (failed != expectedFailures) errors_.Add("label", "check " + std::to_string(check) + ": " + slot_->Label());
  // Each check composes icons that the stand-in dock would otherwise keep as recorded pixels.
  for (const dockhost::HostEvent& event : dock_->Recorder().EventsOf(dockhost::HostCall::kSetLabel))
    if (event.text == instance.labels.checking) ++checksStarted_;
  dock_->Recorder().Clear();
}

bool SoakRun::TimerCheck(int check) {
  // A check the docklet's own minute timer started meanwhile ends first.
  if (!dock_->PumpUntil([&] { return Instance().worker == nullptr; }, kCheckTimeout)) {
    errors_.Add("hang", "the docklet's own check before check " + std::to_string(check) + " did not end");
    return false;
  }
  const double started = NowMilliseconds();
  SendMessageA(slot_->Window(), WM_TIMER, kCheckTimerId, 0);
  if (!Instance().worker) errors_.Add("check", "the timer started no check at check " + std::to_string(check));
  return AwaitCheckEnd(check, started, true);
}

bool SoakRun::RunCheck(int check) {
  if (check % kDeliverEvery == kDeliverOffset) mailboxes_.DeliverNew(DovecotAccount(check / kDeliverEvery));
  if (check % kPreviewerEvery == 0) {
    const int session = check / kPreviewerEvery;
    soak::PreviewerPlan plan;
    plan.account = DovecotAccount(session);
    plan.pick = static_cast<std::size_t>(session) * 3;
    // As many messages are deleted as arrive, so the mailboxes keep their size.
    plan.deleteOne = true;
    plan.answerNoFirst = session % 4 == 2;
    plan.checkWhileOpen = true;
    plan.refreshAnswer = session % 4 == 0 ? IDYES : IDNO;
    // Every other check inside finds new mail, and the previewer asks whether to refresh.
    if (session % 2 == 0) mailboxes_.DeliverNew(DovecotAccount(session + 1));
    if (!dock_->PumpUntil([&] { return Instance().worker == nullptr; }, kCheckTimeout)) return false;
    const double started = NowMilliseconds();
    const soak::PreviewerOutcome outcome = soak::RunPreviewerSession(*slot_, Instance(), accounts_, plan, errors_);
    ++previewerSessions_;
    if (plan.answerNoFirst) ++answeredNo_;
    if (outcome.askedToRefresh) ++refreshQuestions_;
    if (!outcome.deletedSubject.empty()) mailboxes_.NoteDeleted(plan.account, outcome.deletedSubject);
    if (outcome.stuck) return false;
    if (!outcome.checked) return TimerCheck(check);
    return AwaitCheckEnd(check, started, false);
  }
  if (check % kPreviewerEvery == kMenuOffset) {
    const int session = check / kPreviewerEvery;
    const bool checkNow = session % 2 == 1;
    if (!dock_->PumpUntil([&] { return Instance().worker == nullptr; }, kCheckTimeout)) return false;
    const double started = NowMilliseconds();
    const bool driven =
        soak::RunMenuSession(*slot_, accounts_[DovecotAccount(session)].name,
                             checkNow ? soak::MenuPlan::kCheckNow : soak::MenuPlan::kBrowseLines, errors_);
    ++menuSessions_;
    if (checkNow && driven) {
      if (!Instance().worker) errors_.Add("check", "\"Check for new e-mails now\" started no check");
      return AwaitCheckEnd(check, started, true);
    }
  }
  return TimerCheck(check);
}

// Pumps until no check has run for kQuietBeforeCensus: with push, one-account checks (a watch saw a
// message arrive or go) start at any time after the run's own check, and a census taken while one is
// in flight counts its thread and what it holds.
bool SoakRun::AwaitNoCheckInFlight(int check) {
  const auto inFlight = [&] { return Instance().worker != nullptr; };
  const ULONGLONG end = GetTickCount64() + kCheckTimeout;
  while (GetTickCount64() < end) {
    if (!dock_->PumpUntil([&] { return !inFlight(); }, kCheckTimeout)) break;
    if (!dock_->PumpUntil(inFlight, kQuietBeforeCensus)) return true;
  }
  errors_.Add("hang", "the checks before the census at check " + std::to_string(check) + " did not end");
  return false;
}

bool SoakRun::Census(int check) {
  if (!AwaitNoCheckInFlight(check)) return false;
  soak::CensusRow row{check, (NowMilliseconds() - firstCheckEnded_) / 1000, soak::TakeProcessFigures()};
  rows_.push_back(row);
  soak::PrintRow(row);
  return true;
}

int SoakRun::Run() {
  std::printf("soak: %d checks of %zu accounts, census every %d checks\n", options_.checks, accounts_.size(),
              options_.every);
  const soak::CensusMethods methods = soak::CensusMethodsUsed();
  std::printf("handles: %s; GDI objects: %s; private bytes: %s\n\n", methods.handles, methods.gdiObjects,
              methods.privateBytes);
  std::fflush(stdout);
  bool completed = Start();
  int done = 0;
  if (completed) {
    soak::PrintTableHeader();
    completed = Census(0);
    for (int check = 1; completed && check <= options_.checks; ++check) {
      if (!RunCheck(check)) {
        completed = false;
        break;
      }
      JudgeCheck(check);
      done = check;
      if (check % options_.every == 0 || check == options_.checks) completed = Census(check);
    }
  }
  Finish();
  std::printf(
      "\n== soak figures after %d of %d checks (%d checks started in all, the docklet's own minute timer's "
      "included)\n",
      done, options_.checks, checksStarted_);
  if (!rows_.empty()) {
    soak::PrintTableHeader();
    for (const soak::CensusRow& row : rows_) soak::PrintRow(row);
  }
  const double total = rows_.empty() ? 0 : rows_.back().seconds;
  std::printf(
      "\ntime: %.0f s for %d checks after the first (%.2f s per check; a check alone: mean %.0f ms, slowest %.0f ms)\n",
      total, done, done ? total / done : 0.0, timedChecks_ ? checkTime_ / timedChecks_ : 0.0, slowestCheck_);
  std::printf(
      "previewer sessions %d (each: a Get, a Delete, then a check inside), deleted on purpose %d, deletes answered No "
      "first %d, refresh questions answered %d, menu openings %d\n",
      previewerSessions_, mailboxes_.Deleted(), answeredNo_, refreshQuestions_, menuSessions_);
  const soak::Flatness flatness =
      soak::JudgeFlatness(rows_, std::min(kWarmUpChecks, options_.checks / 2), methods.privateUsage);
  for (const std::string& line : flatness.lines) std::printf("%s\n", line.c_str());
  std::printf("errors: %d\n", errors_.Total());
  for (const auto& [kind, count] : errors_.Counts()) std::printf("  %-10s %d\n", kind.c_str(), count);
  const bool passed = completed && errors_.Total() == 0 && flatness.flat;
  std::printf("soak %s\n", passed ? "passed: flat, no crash, no hang, nothing deleted that was not chosen" : "FAILED");
  return passed ? 0 : 1;
}

// The docklet leaves the dock, and the mailboxes are compared with what they must hold.
void SoakRun::Finish() {
  if (slot_) {
    dock_->PumpUntil([&] { return Instance().worker == nullptr; }, kCheckTimeout);
    dock_->RemoveDocklet(slot_);
    slot_ = nullptr;
  }
  if (module_) dock_->UnloadModule(module_);
  module_ = nullptr;
  dock_.reset();
  mailboxes_.Verify(errors_);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: soak_bench.exe --servers <servers.env> [--checks N] [--every N]\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 4096);
  const test_servers::Servers servers(options.serversEnv);
  SoakRun run(options, servers);
  return run.Run();
}
