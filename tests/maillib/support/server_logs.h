// Reading what the test servers saw: the fault server's per-scenario log and Dovecot's log.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace maillib_test {

struct FaultSession {
  int number = 0;
  std::vector<std::string> commands;  // as received ("PASS ***" for passwords)
  std::vector<bool> pipelined;        // arrived together with a later command
  std::vector<std::string> events;    // everything else: "logged in", "deleted <uid>", "pipelined USER", ...
  int Count(const std::string& verb) const {
    int count = 0;
    for (const std::string& command : commands) {
      if (command == verb || command.rfind(verb + " ", 0) == 0) ++count;
    }
    return count;
  }
  // The commands after the first `verb` (for STLS or STARTTLS: what came through the TLS channel).
  std::vector<std::string> CommandsAfter(const std::string& verb) const {
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (commands[i] == verb) return std::vector<std::string>(commands.begin() + i + 1, commands.end());
    }
    return {};
  }
  bool Saw(const std::string& event) const {
    for (const std::string& e : events) {
      if (e.rfind(event, 0) == 0) return true;
    }
    return false;
  }
};

// Sessions in the order they began.
inline std::vector<FaultSession> ParseFaultLog(const std::string& log) {
  std::vector<FaultSession> sessions;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 3 || line[0] != 'S') continue;
    std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    int number = std::atoi(line.c_str() + 1);
    std::string rest = line.substr(space + 1);
    FaultSession* session = nullptr;
    for (FaultSession& s : sessions) {
      if (s.number == number) session = &s;
    }
    if (!session) {
      sessions.push_back(FaultSession{});
      session = &sessions.back();
      session->number = number;
    }
    if (rest.rfind("C ", 0) == 0 || rest.rfind("P ", 0) == 0) {
      session->commands.push_back(rest.substr(2));
      session->pipelined.push_back(rest[0] == 'P');
    } else {
      session->events.push_back(rest);
    }
  }
  return sessions;
}

// The "top=N" of each session end of `user` in a Dovecot log: how many TOP commands each session sent.
inline std::vector<int> DovecotTopCounts(const std::string& log, const std::string& user) {
  std::vector<int> counts;
  std::istringstream in(log);
  std::string line;
  const std::string marker = "pop3(" + user + ")";
  while (std::getline(in, line)) {
    if (line.find(marker) == std::string::npos) continue;
    std::size_t end = line.find("Disconnected: ");
    std::size_t top = end == std::string::npos ? end : line.find(" top=", end);
    if (top != std::string::npos) counts.push_back(std::atoi(line.c_str() + top + 5));
  }
  return counts;
}

// True when every session of `user` that logged in has also ended in the log. Dovecot writes the end
// of a session after the client is gone, which may be after the library call has returned.
inline bool DovecotSessionsEnded(const std::string& log, const std::string& user) {
  int logins = 0;
  int ends = 0;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("Login: user=<" + user + ">") != std::string::npos) ++logins;
    if (line.find("pop3(" + user + ")") != std::string::npos && line.find("Disconnected: ") != std::string::npos)
      ++ends;
  }
  return logins == ends;
}

}  // namespace maillib_test
