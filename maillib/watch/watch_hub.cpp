#include "watch_hub.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "backoff.h"
#include "critical_section.h"
#include "imap_session.h"
#include "sasl_bearer.h"
#include "watch_connection.h"

namespace watch {
namespace {

using Clock = std::chrono::steady_clock;
using pop3::Failure;

constexpr char kNoIdleReason[] = "server has no IDLE";
// The hub wakes at least this often even with nothing due: cheap, and a clock that jumped can't
// keep it asleep.
constexpr std::chrono::milliseconds kLongestWait = std::chrono::minutes(1);

// An account whose secret (a password or an access token) is wiped when it goes.
struct WipedAccount {
  pop3::Account account;
  WipedAccount() = default;
  WipedAccount(const WipedAccount&) = delete;
  WipedAccount& operator=(const WipedAccount&) = delete;
  ~WipedAccount() { sasl::Wipe(account.password); }
};

struct WatchEntry {
  enum class Phase { kWaiting, kQueued, kConnecting, kLive, kNotAvailable, kLoginRefused };
  WipedAccount login;
  // Counts the secrets RenewWith handed over, so that a refusal of a connect that set out with an
  // older one is not taken for a refusal of the newest.
  unsigned secretGeneration = 0;
  void* target = nullptr;
  unsigned message = 0;
  Phase phase = Phase::kWaiting;
  Clock::time_point connectAt;  // kWaiting: when to connect
  int failures = 0;             // in a row, for the backoff
  bool renew = false;           // RenewWatch asked, for the hub's next turn
  // RenewWatch came while a connect was under way, which may have set out before the network came
  // back: if it fails, the watch tries again at once instead of waiting for its backoff.
  bool renewedWhileConnecting = false;
  bool pushedBefore = false;  // a later start of IDLE is a reconnect
  Clock::time_point pushingSince;
  WatchState state = WatchState::kConnecting;
  std::string reason;
  std::shared_ptr<pop3::ConnectionAbort> abort = std::make_shared<pop3::ConnectionAbort>();
};

// What a connect worker hands the hub.
struct Handoff {
  int watch = 0;
  unsigned secretGeneration = 0;  // of the secret the connect logged in with
  Failure failure = Failure::kNone;
  bool notAvailable = false;
  std::string reason;
  std::unique_ptr<WatchConnection> connection;
};

// What the hub thread learnt about a live connection, applied to the table at its next turn.
struct LiveEvent {
  int watch = 0;
  unsigned secretGeneration = 0;  // of the secret the connection logged in with
  bool began = false;
  imap::IdleStep::End end = imap::IdleStep::End::kNone;
  Failure failure = Failure::kNone;
  std::string reason;
};

struct Post {
  void* target;
  unsigned message;
  int watch;
  long what;
};

}  // namespace

struct WatchHub::Shared {
  Shared(WatchPlatform& p, const WatchTiming& t)
      : platform(p),
        timing(t),
        backoff(t.firstRetry, t.longestRetry, static_cast<std::uint32_t>(Clock::now().time_since_epoch().count())) {}
  WatchPlatform& platform;
  const WatchTiming timing;
  mutable CriticalSection lock;
  Backoff backoff GUARDED_BY(lock);
  std::map<int, WatchEntry> watches GUARDED_BY(lock);
  std::deque<int> queue GUARDED_BY(lock);
  std::vector<Handoff> handoffs GUARDED_BY(lock);
  int nextWatch GUARDED_BY(lock) = 1;
  int workers GUARDED_BY(lock) = 0;
  int connecting GUARDED_BY(lock) = 0;  // workers busy with a watch; the others take the queue
  bool hubRunning GUARDED_BY(lock) = false;
  Poller* poller GUARDED_BY(lock) = nullptr;  // the running hub's, for Wake

  void WakeHub() REQUIRES(lock) {
    if (poller) poller->Wake();
  }
};

namespace {

using Shared = WatchHub::Shared;

// A change of what WatchStatus says is posted.
void SetState(WatchEntry& entry, int watch, WatchState state, std::string reason, std::vector<Post>& posts) {
  const bool changed = entry.state != state;
  entry.state = state;
  entry.reason = std::move(reason);
  if (changed) posts.push_back({entry.target, entry.message, watch, kPostStatusChanged});
}

void WaitToReconnect(Shared& shared, WatchEntry& entry, int watch, Failure failure, Clock::time_point now,
                     std::vector<Post>& posts) REQUIRES(shared.lock) {
  entry.phase = WatchEntry::Phase::kWaiting;
  entry.connectAt = now + shared.backoff.Delay(entry.failures++);
  SetState(entry, watch, WatchState::kConnecting, pop3::ReasonText(failure), posts);
}

// The server refused the password or the token: no more tries with it.
bool LoginRefused(Failure failure) {
  return failure == Failure::kLoginRejected || failure == Failure::kTokenRefused || failure == Failure::kScopeRefused;
}

// The server can't take this token login at all (no TLS, no bearer mechanism): a fresh token changes
// nothing, so the watch is not available, and the check says why.
bool NoTokenLogin(Failure failure) { return failure == Failure::kTokenNeedsTls || failure == Failure::kNoTokenLogin; }

// A refusal of the secret the watch holds stops it until RenewWatch or RenewWith; a refusal of an
// older one (RenewWith came while the connect was under way) reconnects now with the newer.
void Refused([[maybe_unused]] Shared& shared, WatchEntry& entry, int watch, Failure failure, unsigned generation,
             Clock::time_point now, std::vector<Post>& posts) REQUIRES(shared.lock) {
  if (generation != entry.secretGeneration) {
    entry.phase = WatchEntry::Phase::kWaiting;
    entry.connectAt = now;
    SetState(entry, watch, WatchState::kConnecting, pop3::ReasonText(failure), posts);
    return;
  }
  entry.phase = WatchEntry::Phase::kLoginRefused;
  SetState(entry, watch, WatchState::kLoginRefused, pop3::ReasonText(failure), posts);
}

// Connect, TLS, login and EXAMINE INBOX on a worker thread, as a check does them.
Handoff Connect(WatchPlatform& platform, const WatchTiming& timing, int watch, const pop3::Account& account,
                const std::shared_ptr<pop3::ConnectionAbort>& abort) {
  Handoff handoff;
  handoff.watch = watch;
  std::unique_ptr<pop3::Connector> connector = platform.MakeConnector(*abort);
  if (!connector) {
    handoff.failure = Failure::kUnreachable;
    return handoff;
  }
  HoldingConnector holding(*connector);
  const pop3::Deadline deadline(timing.connectBudget);
  {
    std::unique_ptr<imap::Session> session;
    std::vector<std::string> tags;
    handoff.failure = imap::Session::Open(holding, account, deadline, platform.History(), session,
                                          {imap::CommandText("EXAMINE INBOX")}, &tags);
    if (handoff.failure != Failure::kNone) return handoff;
    imap::Status examined;
    handoff.failure = tags.size() == 1 ? session->Await(tags[0], {}, examined) : Failure::kInternal;
    if (handoff.failure != Failure::kNone) return handoff;
    if (!examined.Ok()) {
      handoff.failure = Failure::kCommandRefused;
      return handoff;
    }
    if (!session->ServerCapabilities().idle) {
      session->LogoutWithoutWaiting();
      handoff.notAvailable = true;
      handoff.reason = kNoIdleReason;
      return handoff;
    }
  }
  std::shared_ptr<HeldConnection> held = holding.Take();
  if (!held || !held->stream || held->stream->Socket() == pop3::Stream::kNoSocket) {
    handoff.failure = Failure::kInternal;
    return handoff;
  }
  held->stream->OutliveCall(timing.ioTimeout);
  handoff.connection.reset(new WatchConnection(abort, std::move(held)));
  return handoff;
}

void RunWorker(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    int watch = 0;
    WipedAccount copy;  // this connect's own, wiped when it is done
    unsigned generation = 0;
    std::shared_ptr<pop3::ConnectionAbort> abort;
    {
      ScopedLock lock(shared->lock);
      while (!shared->queue.empty() && !watch) {
        const int next = shared->queue.front();
        shared->queue.pop_front();
        auto found = shared->watches.find(next);
        if (found == shared->watches.end() || found->second.phase != WatchEntry::Phase::kQueued) continue;
        found->second.phase = WatchEntry::Phase::kConnecting;
        ++shared->connecting;
        watch = next;
        copy.account = found->second.login.account;
        generation = found->second.secretGeneration;
        abort = found->second.abort;
      }
      if (!watch) {
        --shared->workers;
        shared->WakeHub();  // the hub may be the last thread now, with nothing left to watch
        return;
      }
    }
    Handoff handoff;
    try {
      handoff = Connect(shared->platform, shared->timing, watch, copy.account, abort);
    } catch (const std::bad_alloc&) {
      handoff = Handoff{watch, 0, Failure::kOutOfMemory, false, {}, nullptr};
    } catch (...) {
      handoff = Handoff{watch, 0, Failure::kInternal, false, {}, nullptr};
    }
    handoff.secretGeneration = generation;
    sasl::Wipe(copy.account.password);
    ScopedLock lock(shared->lock);
    --shared->connecting;
    shared->handoffs.push_back(std::move(handoff));
    shared->WakeHub();
  }
}

// One watched connection on the hub thread.
struct Live {
  Live(std::unique_ptr<WatchConnection> c, const imap::IdleTiming& timing, bool tokenLogin)
      : connection(std::move(c)), protocol(timing, tokenLogin) {}
  std::unique_ptr<WatchConnection> connection;
  imap::IdleProtocol protocol;
  Clock::time_point postAt = Clock::time_point::max();  // the debounced change
  void* target = nullptr;
  unsigned message = 0;
  unsigned secretGeneration = 0;
};

class HubThread {
 public:
  HubThread(std::shared_ptr<Shared> shared, std::unique_ptr<Poller> poller)
      : shared_(std::move(shared)), poller_(std::move(poller)) {}
  void Run();

 private:
  // Applies handoffs, events, stops and renewals to the table and starts connects; false when no
  // watch and no worker is left, which ends the hub.
  bool Turn(Shared& s, Clock::time_point now, std::vector<Post>& posts,
            std::vector<std::unique_ptr<WatchConnection>>& closing, std::vector<int>& renewNow,
            Clock::time_point& nextConnect);
  void StartConnects(Shared& s, Clock::time_point now, std::vector<Post>& posts) REQUIRES(s.lock);
  // Drops the connections whose end was noted, posting a change they still owed.
  void RetireEnded();
  // One turn: the table, the timers, the wait and what came; false when the hub ends.
  bool Step();
  // Takes a step of a live connection's protocol: sends, notes changes and ends.
  void Apply(int watch, Live& live, const imap::IdleStep& step, Clock::time_point now);
  void Service(int watch, Live& live, bool readable, Clock::time_point now);
  void End(int watch, Failure failure);

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Poller> poller_;
  std::map<int, Live> live_;
  std::vector<LiveEvent> events_;
  std::vector<std::intptr_t> sockets_;  // of the wait, and the watches they belong to
  std::vector<int> owners_;
  std::vector<char> readable_;
};

void HubThread::StartConnects(Shared& s, Clock::time_point now, std::vector<Post>& posts) {
  // Workers stuck on a slow server don't hold up the queue while there is room for more.
  while (!s.queue.empty() && s.workers < kMostConnectWorkers &&
         static_cast<std::size_t>(s.workers - s.connecting) < s.queue.size()) {
    bool started = false;
    try {
      started = s.platform.StartThread([shared = shared_] { RunWorker(shared); });
    } catch (...) {
      started = false;
    }
    if (started) {
      ++s.workers;
      continue;
    }
    if (s.workers > 0) return;  // those running will take the queue
    // No thread to connect with: the queued watches try again later.
    for (int watch : s.queue) {
      auto found = s.watches.find(watch);
      if (found != s.watches.end() && found->second.phase == WatchEntry::Phase::kQueued) {
        WaitToReconnect(s, found->second, watch, Failure::kOutOfMemory, now, posts);
      }
    }
    s.queue.clear();
    return;
  }
}

bool HubThread::Turn(Shared& s, Clock::time_point now, std::vector<Post>& posts,
                     std::vector<std::unique_ptr<WatchConnection>>& closing, std::vector<int>& renewNow,
                     Clock::time_point& nextConnect) {
  ScopedLock lock(s.lock);
  for (Handoff& handoff : s.handoffs) {
    auto found = s.watches.find(handoff.watch);
    if (found == s.watches.end()) {
      closing.push_back(std::move(handoff.connection));
      continue;
    }
    WatchEntry& entry = found->second;
    const bool renewed = std::exchange(entry.renewedWhileConnecting, false);
    if (handoff.connection) {
      entry.phase = WatchEntry::Phase::kLive;
      live_.erase(handoff.watch);  // never there: a watch connects only while it has no connection
      const bool tokenLogin = entry.login.account.method == pop3::LoginMethod::kBearerToken;
      auto placed = live_.emplace(handoff.watch, Live(std::move(handoff.connection), s.timing.idle, tokenLogin)).first;
      placed->second.target = entry.target;
      placed->second.message = entry.message;
      placed->second.secretGeneration = handoff.secretGeneration;
      Apply(handoff.watch, placed->second, placed->second.protocol.Start(now), now);
    } else if (handoff.notAvailable) {
      entry.phase = WatchEntry::Phase::kNotAvailable;
      SetState(entry, handoff.watch, WatchState::kNotAvailable, handoff.reason, posts);
    } else if (NoTokenLogin(handoff.failure)) {
      entry.phase = WatchEntry::Phase::kNotAvailable;
      SetState(entry, handoff.watch, WatchState::kNotAvailable, pop3::ReasonText(handoff.failure), posts);
    } else if (LoginRefused(handoff.failure)) {
      Refused(s, entry, handoff.watch, handoff.failure, handoff.secretGeneration, now, posts);
    } else if (renewed) {
      entry.phase = WatchEntry::Phase::kWaiting;
      entry.connectAt = now;
      entry.failures = 0;
      SetState(entry, handoff.watch, WatchState::kConnecting, pop3::ReasonText(handoff.failure), posts);
    } else {
      WaitToReconnect(s, entry, handoff.watch, handoff.failure, now, posts);
    }
  }
  s.handoffs.clear();

  for (LiveEvent& event : events_) {
    auto found = s.watches.find(event.watch);
    if (found == s.watches.end()) continue;
    WatchEntry& entry = found->second;
    if (event.began) {
      // Mail may have come while the watch was away.
      if (entry.pushedBefore) posts.push_back({entry.target, entry.message, event.watch, kPostChanged});
      entry.pushedBefore = true;
      entry.pushingSince = now;
      SetState(entry, event.watch, WatchState::kPushing, {}, posts);
    }
    if (event.end == imap::IdleStep::End::kNotAvailable) {
      entry.phase = WatchEntry::Phase::kNotAvailable;
      SetState(entry, event.watch, WatchState::kNotAvailable, event.reason, posts);
    } else if (event.end == imap::IdleStep::End::kDead && LoginRefused(event.failure)) {
      Refused(s, entry, event.watch, event.failure, event.secretGeneration, now, posts);
    } else if (event.end == imap::IdleStep::End::kDead) {
      // Only a connection that lasted starts the backoff afresh: a server that takes IDLE and drops
      // the connection at once gets ever longer pauses, not a reconnect a second.
      if (now - entry.pushingSince >= s.timing.stablePushing) entry.failures = 0;
      WaitToReconnect(s, entry, event.watch, event.failure, now, posts);
    }
  }
  events_.clear();

  // Connections of stopped watches close now.
  for (auto it = live_.begin(); it != live_.end();) {
    if (s.watches.count(it->first)) {
      ++it;
      continue;
    }
    closing.push_back(std::move(it->second.connection));
    it = live_.erase(it);
  }

  nextConnect = Clock::time_point::max();
  for (auto& [watch, entry] : s.watches) {
    if (entry.renew) {
      entry.renew = false;
      if (entry.phase == WatchEntry::Phase::kWaiting || entry.phase == WatchEntry::Phase::kLoginRefused) {
        entry.phase = WatchEntry::Phase::kWaiting;
        entry.connectAt = now;
        entry.failures = 0;
        SetState(entry, watch, WatchState::kConnecting, entry.reason, posts);
      } else if (entry.phase == WatchEntry::Phase::kLive) {
        renewNow.push_back(watch);
      } else if (entry.phase == WatchEntry::Phase::kQueued || entry.phase == WatchEntry::Phase::kConnecting) {
        entry.renewedWhileConnecting = true;
      }
    }
    if (entry.phase != WatchEntry::Phase::kWaiting) continue;
    if (entry.connectAt <= now) {
      entry.phase = WatchEntry::Phase::kQueued;
      s.queue.push_back(watch);
    } else {
      nextConnect = std::min(nextConnect, entry.connectAt);
    }
  }
  StartConnects(s, now, posts);

  if (s.watches.empty() && s.workers == 0) {
    for (auto& [watch, live] : live_) closing.push_back(std::move(live.connection));
    live_.clear();
    s.hubRunning = false;
    s.poller = nullptr;
    return false;
  }
  return true;
}

void HubThread::End(int watch, Failure failure) {
  LiveEvent event;
  event.watch = watch;
  event.end = imap::IdleStep::End::kDead;
  event.failure = failure;
  events_.push_back(std::move(event));
}

void HubThread::Apply(int watch, Live& live, const imap::IdleStep& step, Clock::time_point now) {
  if (step.changed && live.postAt == Clock::time_point::max()) live.postAt = now + shared_->timing.debounce;
  if (step.began) {
    LiveEvent event;
    event.watch = watch;
    event.secretGeneration = live.secretGeneration;
    event.began = true;
    events_.push_back(std::move(event));
  }
  if (step.end != imap::IdleStep::End::kNone) {
    LiveEvent event;
    event.watch = watch;
    event.secretGeneration = live.secretGeneration;
    event.end = step.end;
    event.failure = step.failure;
    event.reason = step.reason;
    events_.push_back(std::move(event));
    return;
  }
  if (!step.send.empty()) {
    if (Failure failure = live.connection->Write(step.send); failure != Failure::kNone) End(watch, failure);
  }
}

void HubThread::Service(int watch, Live& live, bool readable, Clock::time_point now) {
  const std::size_t eventsBefore = events_.size();
  auto ended = [&] {
    for (std::size_t i = eventsBefore; i < events_.size(); ++i) {
      if (events_[i].end != imap::IdleStep::End::kNone) return true;
    }
    return false;
  };
  if (readable) {
    if (Failure failure = live.connection->ReadAvailable(); failure != Failure::kNone) {
      End(watch, failure);
      return;
    }
    std::string bytes;
    bool broken = false;
    while (!ended() && live.connection->NextResponse(bytes, broken)) {
      imap::Response response;
      if (!imap::ParseResponse(bytes, response)) {
        End(watch, Failure::kProtocolError);
        return;
      }
      Apply(watch, live, live.protocol.OnResponse(response, now), now);
    }
    if (broken) End(watch, Failure::kProtocolError);
  }
  if (!ended()) Apply(watch, live, live.protocol.OnTime(now), now);
}

void HubThread::RetireEnded() {
  for (const LiveEvent& event : events_) {
    if (event.end == imap::IdleStep::End::kNone) continue;
    auto found = live_.find(event.watch);
    if (found == live_.end()) continue;
    // The change happened even though the connection is gone.
    if (found->second.postAt != Clock::time_point::max()) {
      shared_->platform.Post(found->second.target, found->second.message, event.watch, kPostChanged);
    }
    live_.erase(found);
  }
}

void HubThread::Run() {
  for (;;) {
    try {
      if (!Step()) return;
    } catch (...) {
      // Out of memory in the middle of a turn: the table is as the last turn left it; try again.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

bool HubThread::Step() {
  Clock::time_point now = Clock::now();
  RetireEnded();
  std::vector<Post> posts;
  std::vector<std::unique_ptr<WatchConnection>> closing;
  std::vector<int> renewNow;
  Clock::time_point next = Clock::time_point::max();
  const bool goOn = Turn(*shared_, now, posts, closing, renewNow, next);
  closing.clear();
  for (const Post& post : posts) shared_->platform.Post(post.target, post.message, post.watch, post.what);
  if (!goOn) return false;

  for (int watch : renewNow) {
    auto found = live_.find(watch);
    if (found != live_.end()) Apply(watch, found->second, found->second.protocol.RenewNow(now), now);
  }
  // What ended meanwhile is retired at the next turn, which comes at once.
  if (!events_.empty()) return true;
  for (auto& [watch, live] : live_) {
    if (live.postAt <= now) {
      shared_->platform.Post(live.target, live.message, watch, kPostChanged);
      live.postAt = Clock::time_point::max();
    }
    next = std::min({next, live.postAt, live.protocol.NextTimer()});
  }

  sockets_.clear();
  owners_.clear();
  for (auto& [watch, live] : live_) {
    sockets_.push_back(live.connection->Socket());
    owners_.push_back(watch);
  }
  now = Clock::now();
  std::chrono::milliseconds timeout = kLongestWait;
  if (next != Clock::time_point::max()) {
    timeout = std::min(kLongestWait,
                       std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, Clock::duration::zero())));
  }
  readable_.assign(sockets_.size(), 0);
  if (!poller_->Wait(sockets_, timeout, readable_)) {
    // A wait that fails (a socket the system no longer knows) ends the connections but keeps the
    // watches: they reconnect.
    for (int watch : owners_) End(watch, Failure::kConnectionLost);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return true;
  }
  now = Clock::now();
  for (std::size_t i = 0; i < owners_.size(); ++i) {
    auto found = live_.find(owners_[i]);
    if (found == live_.end()) continue;
    try {
      Service(owners_[i], found->second, readable_[i] != 0, now);
    } catch (const std::bad_alloc&) {
      End(owners_[i], Failure::kOutOfMemory);
    }
  }
  return true;
}

}  // namespace

WatchHub::WatchHub(WatchPlatform& platform, const WatchTiming& timing)
    : shared_(std::make_shared<Shared>(platform, timing)) {}

WatchHub::~WatchHub() {
  {
    ScopedLock lock(shared_->lock);
    for (auto& [watch, entry] : shared_->watches) entry.abort->Trigger();
    shared_->watches.clear();
    shared_->WakeHub();
  }
  while (ThreadsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int WatchHub::Watch(const pop3::Account& account, void* target, unsigned message) {
  if (pop3::CheckSettings(account) != Failure::kNone) return 0;
  Shared& s = *shared_;
  ScopedLock lock(s.lock);
  if (s.watches.size() >= kMostWatches) return 0;
  if (!s.hubRunning) {
    std::unique_ptr<Poller> poller = s.platform.MakePoller();
    if (!poller) return 0;
    Poller* raw = poller.get();
    std::shared_ptr<HubThread> hub = std::make_shared<HubThread>(shared_, std::move(poller));
    if (!s.platform.StartThread([hub] { hub->Run(); })) return 0;
    s.hubRunning = true;
    s.poller = raw;
  }
  // Numbers are never given twice, so a stale one names nothing.
  const int watch = s.nextWatch++;
  WatchEntry& entry = s.watches[watch];
  entry.login.account = account;
  entry.target = target;
  entry.message = message;
  entry.connectAt = Clock::now();
  s.WakeHub();
  return watch;
}

void WatchHub::Stop(int watch) {
  ScopedLock lock(shared_->lock);
  auto found = shared_->watches.find(watch);
  if (found == shared_->watches.end()) return;
  // A connect in progress ends now; a live connection at the hub's next turn (at once).
  found->second.abort->Trigger();
  shared_->watches.erase(found);
  shared_->WakeHub();
}

bool WatchHub::RenewWith(int watch, std::string_view secret) {
  ScopedLock lock(shared_->lock);
  auto found = shared_->watches.find(watch);
  if (found == shared_->watches.end()) return false;
  WatchEntry& entry = found->second;
  {
    WipedAccount candidate;
    candidate.account = entry.login.account;
    sasl::Wipe(candidate.account.password);
    candidate.account.password = secret;
    if (pop3::CheckSettings(candidate.account) != Failure::kNone) return false;
  }
  sasl::Wipe(entry.login.account.password);
  entry.login.account.password = secret;
  ++entry.secretGeneration;
  // Only a watch stopped by a refused login needs to go now; any other connects with it next time.
  if (entry.phase == WatchEntry::Phase::kLoginRefused) {
    entry.renew = true;
    shared_->WakeHub();
  }
  return true;
}

void WatchHub::Renew(int watch) {
  ScopedLock lock(shared_->lock);
  auto found = shared_->watches.find(watch);
  if (found == shared_->watches.end()) return;
  found->second.renew = true;
  shared_->WakeHub();
}

WatchState WatchHub::Status(int watch, std::string* reason) const {
  ScopedLock lock(shared_->lock);
  auto found = shared_->watches.find(watch);
  if (found == shared_->watches.end()) {
    if (reason) reason->clear();
    return WatchState::kUnknown;
  }
  if (reason) *reason = found->second.reason;
  return found->second.state;
}

bool WatchHub::ThreadsRunning() const {
  ScopedLock lock(shared_->lock);
  return shared_->hubRunning || shared_->workers > 0;
}

}  // namespace watch
