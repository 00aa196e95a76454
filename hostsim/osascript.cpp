// Stand-in for the Mac's osascript, for the two scripts the application runs: the bundle
// identifier of an application ("id of application") and the request that an application quit
// ("tell application ... to quit"), each naming the application by its first run argument
// ("item 1 of argv"). The identifier comes from the Info.plist of the bundle of that name in the
// simulated /Applications; a quit request is recorded in the simulated Mac's state. Like the
// Mac's tool it prints a script's result on standard output and an execution error on standard
// error ("<start>:<end>: execution error: <message> (<number>)").

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "hostsim/SimulatedState.h"
#include "hostsim/ToolRun.h"

using namespace trevlin::hostsim;

namespace {

constexpr int usageError = 1;
constexpr int executionError = 1;

struct Invocation {
  QString script;
  QStringList arguments;
};

// osascript [-l language] -e statement [-e statement ...] [argument ...]; only scripts given
// with -e are supported.
std::optional<Invocation> parse(const QStringList& args) {
  Invocation invocation;
  QStringList statements;
  qsizetype i = 0;
  for (; i < args.size(); ++i) {
    const QString& arg = args.at(i);
    if (arg == QLatin1String("-e") && i + 1 < args.size()) {
      statements << args.at(++i);
    } else if (arg == QLatin1String("-l") && i + 1 < args.size()) {
      if (args.at(++i) != QLatin1String("AppleScript")) return std::nullopt;
    } else if (arg == QLatin1String("--")) {
      ++i;
      break;
    } else {
      break;
    }
  }
  if (statements.isEmpty()) return std::nullopt;
  invocation.script = statements.join(QLatin1Char('\n'));
  invocation.arguments = args.mid(i);
  return invocation;
}

bool mentions(const QString& script, const QString& pattern) {
  return QRegularExpression(pattern).match(script).hasMatch();
}

// The bundle folder an application name stands for: "<Applications>/<name>" or, without the
// ".app" ending, "<Applications>/<name>.app". A name that is a path is no application name.
std::optional<QString> bundleFor(const ToolRun& run, const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
      name == QLatin1String("..")) {
    return std::nullopt;
  }
  const QString applications = run.paths().root() + QStringLiteral("/Applications/");
  QStringList candidates{applications + name};
  if (!name.endsWith(QLatin1String(".app"))) candidates << applications + name + ".app";
  for (const QString& candidate : candidates) {
    if (QFileInfo(candidate + QStringLiteral("/Contents/Info.plist")).isFile()) return candidate;
  }
  return std::nullopt;
}

int cannotGet(const ToolRun& run, const QString& script, const QString& what) {
  run.err(QStringLiteral("0:%1: execution error: Can’t get %2. (-1728)\n")
              .arg(script.size())
              .arg(what));
  return executionError;
}

int identifierOf(const ToolRun& run, const QString& script, const QString& name) {
  const auto bundle = bundleFor(run, name);
  const auto identifier =
      bundle ? bundleInfoValue(*bundle, QStringLiteral("CFBundleIdentifier")) : std::nullopt;
  if (!identifier || identifier->isEmpty()) {
    return cannotGet(run, script, QStringLiteral("application \"%1\"").arg(name));
  }
  run.out(*identifier + QLatin1Char('\n'));
  return 0;
}

int quit(const ToolRun& run, const QString& script, const QString& name) {
  if (!bundleFor(run, name)) {
    return cannotGet(run, script, QStringLiteral("application \"%1\"").arg(name));
  }
  QFile file(run.paths().quitRequestsFile());
  QDir().mkpath(QFileInfo(file).absolutePath());
  const QByteArray line = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact) + '\n';
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size()) {
    run.err(QStringLiteral("osascript: cannot record the quit request\n"));
    return executionError;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ToolRun run(QStringLiteral("osascript"), argc, argv);
  if (!run.ok()) return ToolRun::setupFailure;

  const auto invocation = parse(run.args());
  if (!invocation) {
    run.err(
        QStringLiteral("usage: osascript [-l language] -e statement [-e statement ...] "
                       "[argument ...]\n"));
    return usageError;
  }
  const QString& script = invocation->script;
  // Both scripts take the application's name as their first run argument.
  const bool runHandler = mentions(script, QStringLiteral("^\\s*on run (\\w+)"));
  const bool firstArgument = mentions(script, QStringLiteral("application \\(item 1 of \\w+\\)"));
  if (!runHandler || !firstArgument) {
    run.err(QStringLiteral("0:%1: execution error: The stand-in osascript does not know this "
                           "script. (-2753)\n")
                .arg(script.size()));
    return executionError;
  }
  if (invocation->arguments.isEmpty()) {
    return cannotGet(run, script, QStringLiteral("item 1 of {}"));
  }
  const QString& name = invocation->arguments.first();
  if (mentions(script, QStringLiteral("\\bid of application\\b"))) {
    return identifierOf(run, script, name);
  }
  if (mentions(script, QStringLiteral("\\bto quit\\b"))) return quit(run, script, name);
  run.err(QStringLiteral("0:%1: execution error: The stand-in osascript does not know this "
                         "script. (-2753)\n")
              .arg(script.size()));
  return executionError;
}
