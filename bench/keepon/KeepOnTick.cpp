// Times the keep-on check with the filter in place (the tick that runs every minute) on a
// simulated Mac, against the same networksetup command lines run bare through /bin/zsh -c in
// the same process, interleaved. Prints the medians and their ratio on standard error.

#include "BenchReport.h"
#include "BenchSupport.h"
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
      bench::bareRun({"/bin/zsh", "-c", line}, {});
      bench::bareRun({"/bin/zsh", "-c", line}, {});
    }
    bareMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }

  std::fflush(stdout);
  ::dup2(savedStdout, 1);
  const double tick = bench::median(tickMs);
  const double bare = bench::median(bareMs);
  std::fprintf(stderr,
               "keep-on tick (filter in place, %lld networksetup runs): median %.2f ms over %d\n"
               "the same runs bare through /bin/zsh -c: median %.2f ms\n",
               static_cast<long long>(calls.size()), tick, ticks, bare);
  bench::reportRatio("keep-on tick", bare > 0 ? tick / bare : 0.0, 1.2);
  return calls.size() == 6 ? 0 : 2;
}
