#pragma once

// What several benchmarks share: a bare process run, the median, Qt's messages kept out of the
// report, running the event loop until a step is done, and a network that counts as reachable
// on a machine without a route of its own.

#include "platform/ReachabilityFlagSource.h"
#include "platform/ReachabilityRoutingTable.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// One bare run of a program (a path) with its arguments and environment (environ when empty),
// standard input /dev/null, its output and errors read to the end, the process waited for.
inline void bareRun(std::vector<std::string> words, const std::vector<std::string>& environment) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int fds[2];
  if (words.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                    environment.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  char buffer[4096];
  while (spawned == 0 && ::read(fds[0], buffer, sizeof buffer) > 0) {
  }
  ::close(fds[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
}

template <class T>
double median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  if (n == 0) return 0.0;
  return n % 2 ? static_cast<double>(values[n / 2])
               : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2;
}

// Sends Qt's own messages (such as the offscreen platform's notes on what it cannot do) to
// standard output, with the program's log, so that standard error holds the report alone.
inline void qtMessagesToStandardOutput() {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    std::fprintf(stdout, "%s\n", qPrintable(message));
  });
}

// Runs the event loop until `done` holds, then lets the windows draw what changed.
template <class Done>
void runUntil(Done done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(0);
  loop.exec();
  QCoreApplication::processEvents();
}

// The network as a benchmark needs it when the machine has no route of its own: reachable.
class AlwaysReachable : public platform::ReachabilityFlagSource {
 public:
  bool setCallback(Callback) override { return true; }
  bool setDispatchQueue(platform::ReachabilitySerialQueue*) override { return true; }
  bool getFlags(quint32& flags) override {
    flags = platform::ReachabilityFlag::reachable;
    return true;
  }
  int lastError() const override { return 0; }
};

// Counts the network as reachable when the machine has no default route; true when it did so.
inline bool assumeReachableWithoutRoute() {
  const auto routes = platform::RoutingTable::reachabilityFlags();
  if (routes && (*routes & platform::ReachabilityFlag::reachable)) return false;
  platform::ReachabilityFlagSource::setFactoryForTesting(
      [](int*) { return std::make_unique<AlwaysReachable>(); });
  return true;
}

}  // namespace bench
