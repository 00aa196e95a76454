// The sidebar's installed-application list over a simulated Mac with 300 and with 2,000
// applications, in two steps, each against its floor:
// - gathering the list, against the same directory listing through /bin/zsh -c and the same
//   identifier lookups of the stand-in osascript, run bare one after the other in the same
//   process, the two sides in turn (target 1.2);
// - showing it: the real home screen's application block list chosen in the sidebar, from the
//   click until the window has drawn it, the first time (the screen made anew, its icons never
//   drawn) and again after another option, against a bare Qt table of the same rows and icons
//   made and shown, then filled and shown again (target 1.5 with 2,000; with 300, for
//   information). The two sides run in turn, after one untimed round of each (the process's
//   first drawing loads what any later one reuses).
// Prints the medians and the ratios beside the targets on standard error. RUNS sets the runs of
// each side of the gathering for each size (default 3), SHOWS those of the showing (default 15).

#include "BenchReport.h"
#include "BenchSupport.h"
#include "ShownList.h"
#include "ToolRuns.h"
#include "app/MainStoryboard.h"
#include "app/SidebarViewController.h"
#include "hostsim/SimulatedMac.h"
#include "platform/AppleScript.h"
#include "platform/MacPaths.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words(const QString& program, const QStringList& arguments) {
  std::vector<std::string> all{program.toStdString()};
  for (const QString& argument : arguments) all.push_back(argument.toStdString());
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int requested = qEnvironmentVariableIntValue("RUNS");
  const int runs = requested > 0 ? requested : 3;
  const int requestedShows = qEnvironmentVariableIntValue("SHOWS");
  const int shows = requestedShows > 0 ? requestedShows : 15;
  bench::qtMessagesToStandardOutput();
  defineMainStoryboard();
  QTemporaryDir preferences;
  platform::UserDefaults::setStandardPath(preferences.filePath("defaults.json"));

  trevlin::hostsim::SimulatedMac mac;
  if (!mac.isValid()) {
    std::fprintf(stderr, "no simulated Mac: %s\n", qPrintable(mac.errorString()));
    return 1;
  }
  mac.exportToEnvironment();
  const std::vector<std::string> environment = bench::childEnvironment();
  const QStringList identifierScript = {QStringLiteral("on run argv"),
                                        QStringLiteral("return id of application (item 1 of argv)"),
                                        QStringLiteral("end run")};
  const QString listing = QStringLiteral("ls ") + platform::MacPaths::applicationsFolder();

  int installed = 0;
  for (const int size : {300, 2000}) {
    for (; installed < size; ++installed) {
      const QString name = QStringLiteral("App %1.app").arg(installed, 4, 10, QChar(u'0'));
      mac.installApplication(name, QStringLiteral("com.example.app%1").arg(installed));
    }
    const QStringList names =
        QDir(platform::MacPaths::applicationsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    std::vector<double> listed, floor;
    qsizetype rows = 0;
    for (int run = 0; run < runs; ++run) {
      QElapsedTimer timer;
      timer.start();
      bench::bareRun(words(platform::MacPaths::zsh(), {QStringLiteral("-c"), listing}),
                     environment);
      for (const QString& name : names) {
        bench::bareRun(words(platform::AppleScript::osascriptPath(),
                             platform::AppleScript::toolArguments(identifierScript, {name})),
                       environment);
      }
      floor.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);

      SidebarViewController sidebar;
      timer.restart();
      sidebar.getApplications();
      listed.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
      rows = sidebar.wholeData.size();
    }
    std::fprintf(stderr,
                 "%d applications (%lld rows): list %.2f s, its ls and osascript runs %.2f s\n",
                 size, static_cast<long long>(rows), bench::median(listed), bench::median(floor));
    const std::string what = std::to_string(size) + " applications";
    bench::reportRatio(what.c_str(), bench::median(listed) / bench::median(floor), 1.2);

    // The list shown, in one home screen, and its floor, in turn; after one untimed round of
    // each in the process.
    const auto home = bench::ShownList::open();
    if (!home) return 1;
    if (size == 300 && (!home->first() || !home->again())) return 1;
    if (size == 300) bench::timeBareTableShown(home->rows(), home->bundles());
    std::vector<double> first, again, bareFirst, bareAgain;
    for (int show = 0; show < shows; ++show) {
      const auto firstTime = home->first();
      const auto nextTime = home->again();
      if (!firstTime || !nextTime) return 1;
      const bench::BareTimes bare = bench::timeBareTableShown(home->rows(), home->bundles());
      first.push_back(*firstTime);
      again.push_back(*nextTime);
      bareFirst.push_back(bare.first);
      bareAgain.push_back(bare.again);
    }
    std::fprintf(stderr,
                 "%d applications shown: the first time %.2f ms (a bare table %.2f ms), again "
                 "%.2f ms (the bare table filled and shown again %.2f ms), medians of %d\n",
                 size, bench::median(first) * 1e3, bench::median(bareFirst) * 1e3,
                 bench::median(again) * 1e3, bench::median(bareAgain) * 1e3, shows);
    const double firstRatio = bench::median(first) / bench::median(bareFirst);
    const double againRatio = bench::median(again) / bench::median(bareAgain);
    if (size == 2000) {
      bench::reportRatio((what + " shown, the first time").c_str(), firstRatio, 1.5);
      bench::reportRatio((what + " shown again").c_str(), againRatio, 1.5);
    } else {
      std::fprintf(stderr,
                   "%s shown: ratios %.2f the first time and %.2f again (for information)\n",
                   what.c_str(), firstRatio, againRatio);
    }
  }
  return 0;
}
