// Stand-in for the Mac's launchctl: "load" and "unload" of launch agent property lists, kept as
// the list of loaded paths in the simulated Mac's state. Nothing is started; like the Mac's tool
// it is silent on success and reports problems on standard error.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "hostsim/SimulatedState.h"
#include "hostsim/ToolRun.h"

using namespace trevlin::hostsim;

namespace {

constexpr int usageError = 64;

int usage(const ToolRun& run, const QString& problem) {
  run.err(problem + QStringLiteral("Usage: launchctl load <path> ...\n"
                                   "       launchctl unload <path> ...\n"));
  return usageError;
}

// A property list in the XML form (a well-formed document whose root element is "plist") or in
// the binary form (recognised by its header).
bool isPropertyList(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray content = file.readAll();
  if (content.startsWith("bplist")) return true;
  QXmlStreamReader xml(content);
  bool rootSeen = false;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && !rootSeen) {
      if (xml.name() != QLatin1String("plist")) return false;
      rootSeen = true;
    }
  }
  return rootSeen && !xml.hasError();
}

int loadOrUnload(const ToolRun& run, bool load, const QStringList& files) {
  QStringList loaded = readLines(run.paths().loadedAgentsFile());
  bool failed = false;
  for (const QString& file : files) {
    const QFileInfo info(file);
    const QString key = QDir::cleanPath(info.absoluteFilePath());
    QString problem;
    if (!info.exists()) {
      problem = QStringLiteral("No such file or directory");
    } else if (load && !isPropertyList(file)) {
      problem = QStringLiteral("Invalid property list");
    } else if (load && loaded.contains(key)) {
      problem = QStringLiteral("service already loaded");
    } else if (!load && !loaded.contains(key)) {
      problem = QStringLiteral("Could not find specified service");
    } else if (load) {
      loaded << key;
    } else {
      loaded.removeAll(key);
    }
    if (!problem.isEmpty()) {
      run.err(QStringLiteral("%1: %2\n").arg(file, problem));
      failed = true;
    }
  }
  if (!writeLines(run.paths().loadedAgentsFile(), loaded)) {
    run.err(QStringLiteral("launchctl: cannot save the loaded services\n"));
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ToolRun run(QStringLiteral("launchctl"), argc, argv);
  if (!run.ok()) return ToolRun::setupFailure;

  const QStringList& args = run.args();
  const QString command = args.value(0);
  if (command != QLatin1String("load") && command != QLatin1String("unload")) {
    return usage(run, command.isEmpty()
                          ? QString()
                          : QStringLiteral("Unrecognized subcommand: %1\n").arg(command));
  }
  if (args.size() < 2) return usage(run, QString());
  return loadOrUnload(run, command == QLatin1String("load"), args.mid(1));
}
