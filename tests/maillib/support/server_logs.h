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

// The lines of a Dovecot log that end a session of `user` over `service` ("pop3", "imap").
inline std::vector<std::string> DovecotSessionEndLines(const std::string& log, const std::string& user,
                                                       const std::string& service) {
  std::vector<std::string> ends;
  std::istringstream in(log);
  std::string line;
  const std::string marker = service + "(" + user + ")";
  while (std::getline(in, line)) {
    if (line.find(marker) != std::string::npos && line.find("Disconnected: ") != std::string::npos)
      ends.push_back(line);
  }
  return ends;
}

// The "top=N" of each session end of `user` in a Dovecot log: how many TOP commands each session sent.
inline std::vector<int> DovecotTopCounts(const std::string& log, const std::string& user) {
  std::vector<int> counts;
  for (const std::string& line : DovecotSessionEndLines(log, user, "pop3")) {
    std::size_t end = line.find("Disconnected: ");
    std::size_t top = end == std::string::npos ? end : line.find(" top=", end);
    if (top != std::string::npos) counts.push_back(std::atoi(line.c_str() + top + 5));
  }
  return counts;
}

// What Dovecot logged at the end of each IMAP session of a user (imap_logout_format of the test
// servers); -1 for a figure the line lacks.
struct ImapSessionEnd {
  int fetchedHeaders = 0;
  int fetchedBodies = 0;
  int expunged = 0;
  int trashed = 0;
};

inline std::vector<ImapSessionEnd> DovecotImapSessions(const std::string& log, const std::string& user) {
  std::vector<ImapSessionEnd> ends;
  for (const std::string& line : DovecotSessionEndLines(log, user, "imap")) {
    auto number = [&](const std::string& key) {
      std::size_t at = line.find(" " + key + "=");
      return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size() + 2);
    };
    ends.push_back({number("fetch_hdr"), number("fetch_body"), number("expunged"), number("trashed")});
  }
  return ends;
}

// True when every session of `user` over `service` that logged in has also ended in the log. Dovecot
// writes the end of a session after the client is gone, which may be after the library call has
// returned.
inline bool DovecotSessionsEnded(const std::string& log, const std::string& user, const std::string& service = "pop3") {
  std::size_t logins = 0;
  const std::string login = service + "-login: Info: Login: user=<" + user + ">";
  for (std::size_t at = log.find(login); at != std::string::npos; at = log.find(login, at + 1)) ++logins;
  return logins == DovecotSessionEndLines(log, user, service).size();
}

}  // namespace maillib_test
