// Times the keep-on check with the filter in place (the tick that runs every minute) on a
// simulated Mac, against its floor: the tool runs that one real tick made, as the simulated
// Mac's call log records them, started again bare as the program starts them (networksetup
// through /bin/zsh -c) in the same process, interleaved. Every timed tick and every replay must
// make those same calls again; when they do not, or a tick runs a tool that the floor cannot
// start, nothing was measured: it says why, prints no ratio and exits 2. Prints the medians and
// their ratio on standard error.

#include "BenchReport.h"
#include "BenchSupport.h"
#include "ToolRuns.h"
#include "app/AppDelegate.h"
#include "common/Configuration.h"
#include "common/PreferenceKeys.h"
#include "hostsim/SimulatedMac.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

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
  QStringList unknown;
  const auto starts = bench::startsOf(calls, &unknown);
  const std::vector<std::string> environment = bench::childEnvironment();

  std::vector<double> tickMs;
  std::vector<double> bareMs;
  if (starts && !calls.isEmpty()) {
    mac.clearCalls();
    QElapsedTimer timer;
    for (int i = 0; i < ticks; ++i) {
      timer.start();
      delegate.keepDNSON();
      tickMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);

      timer.start();
      bench::replay(*starts, environment);
      bareMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
  }
  std::fflush(stdout);
  ::dup2(savedStdout, 1);

  if (calls.isEmpty()) {
    std::fprintf(stderr, "keep-on tick: the tick ran no tool; nothing to measure\n");
    return 2;
  }
  if (!starts) {
    std::fprintf(stderr, "keep-on tick: the tick ran \"%s\", which the floor cannot start\n",
                 qPrintable(unknown.join(u' ')));
    return 2;
  }
  // Each timed tick, then its replay, made the calls of the first tick once more.
  QList<QStringList> expected;
  for (int i = 0; i < 2 * ticks; ++i) expected += calls;
  if (mac.calls() != expected) {
    std::fprintf(stderr,
                 "keep-on tick: the timed ticks and their replays did not make the %lld calls of "
                 "the first tick each; nothing to compare\n",
                 static_cast<long long>(calls.size()));
    return 2;
  }

  QMap<QString, int> counts;
  for (const QStringList& call : calls) ++counts[call.mid(0, 2).join(u' ')];
  QStringList made;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    made.append(QStringLiteral("%1 x %2").arg(it.value()).arg(it.key()));
  const double tick = bench::median(tickMs);
  const double bare = bench::median(bareMs);
  std::fprintf(stderr,
               "keep-on tick (filter in place; %lld tool runs: %s): median %.2f ms over %d\n"
               "the same runs bare, as the program starts them: median %.2f ms\n",
               static_cast<long long>(calls.size()), qPrintable(made.join(QStringLiteral(", "))),
               tick, ticks, bare);
  bench::reportRatio("keep-on tick", tick / bare, 1.2);
  return 0;
}
