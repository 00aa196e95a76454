// Times the keep-on check with the filter in place (the tick that runs every minute) on a
// simulated Mac, against the same networksetup command lines run bare through /bin/zsh -c in
// the same process, interleaved. Prints the medians and their ratio on standard error.

#include "app/AppDelegate.h"
#include "common/Configuration.h"
#include "common/PreferenceKeys.h"
#include "hostsim/SimulatedMac.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// One bare run: zsh -c with the command line, output read to its end, process waited for.
void bareRun(const char* commandLine) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  char zsh[] = "/bin/zsh";
  char dashC[] = "-c";
  std::vector<char> line(commandLine,
                         commandLine + std::char_traits<char>::length(commandLine) + 1);
  char* argv[] = {zsh, dashC, line.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, zsh, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  char buffer[4096];
  while (spawned == 0 && ::read(fds[0], buffer, sizeof buffer) > 0) {
  }
  ::close(fds[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int requested = qEnvironmentVariableIntValue("TICKS");
  const int ticks = requested > 0 ? requested : 25;

  trevlin::hostsim::SimulatedMac mac;
  if (!mac.isValid()) {
    std::fprintf(stderr, "no simulated Mac: %s\n", qPrintable(mac.errorString()));
    return 1;
  }
  mac.exportToEnvironment();
  const QString filter = Configuration::shared().filterDNSAddress;
  for (const char* service : {"Ethernet", "Wi-Fi", "Thunderbolt Bridge"})
    mac.setDnsServers(service, {filter});
  QTemporaryDir preferences;
  platform::UserDefaults::setStandardPath(preferences.filePath("defaults.json"));
  platform::UserDefaults::standard().setBool(PreferenceKey::dnsLastStatus, true);

  // The check logs on standard output; it goes to /dev/null, as a program's output may.
  std::fflush(stdout);
  const int savedStdout = ::dup(1);
  const int devNull = ::open("/dev/null", O_WRONLY);
  ::dup2(devNull, 1);

  AppDelegate delegate;
  delegate.keepDNSON();  // creates the engine (the service listing) before timing
  mac.clearCalls();
  delegate.keepDNSON();
  const QList<QStringList> calls = mac.calls();

  std::vector<double> tickMs;
  std::vector<double> bareMs;
  QElapsedTimer timer;
  for (int i = 0; i < ticks; ++i) {
    timer.start();
    delegate.keepDNSON();
    tickMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

    timer.start();
    for (const char* line :
         {"networksetup -getdnsservers Ethernet", "networksetup -getdnsservers Wi-Fi",
          "networksetup -getdnsservers \"Thunderbolt Bridge\""}) {
      bareRun(line);
      bareRun(line);
    }
    bareMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }

  std::fflush(stdout);
  ::dup2(savedStdout, 1);
  const double tick = median(tickMs);
  const double bare = median(bareMs);
  std::fprintf(stderr,
               "keep-on tick (filter in place, %lld networksetup runs): median %.2f ms over %d\n"
               "the same runs bare through /bin/zsh -c: median %.2f ms\n"
               "ratio %.2f (target: within 1.20)\n",
               static_cast<long long>(calls.size()), tick, ticks, bare,
               bare > 0 ? tick / bare : 0.0);
  return calls.size() == 6 ? 0 : 2;
}
