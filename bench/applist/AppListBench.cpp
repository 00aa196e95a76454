// Times the sidebar's installed-application list over a simulated Mac with 300 and with 2,000
// applications, against its floor: the same directory listing through /bin/zsh -c and the same
// identifier lookups of the stand-in osascript, run bare one after the other in the same
// process, the two sides in turn. Prints the medians and the ratio beside the target on
// standard error. RUNS sets the runs of each side for each size (default 3).

#include "BenchReport.h"
#include "BenchSupport.h"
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
  QTemporaryDir preferences;
  platform::UserDefaults::setStandardPath(preferences.filePath("defaults.json"));

  trevlin::hostsim::SimulatedMac mac;
  if (!mac.isValid()) {
    std::fprintf(stderr, "no simulated Mac: %s\n", qPrintable(mac.errorString()));
    return 1;
  }
  mac.exportToEnvironment();
  std::vector<std::string> environment;
  for (const QString& entry : platform::MacPaths::childProcessEnvironment().toStringList())
    environment.push_back(entry.toStdString());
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
  }
  return 0;
}
