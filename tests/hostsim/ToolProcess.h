#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <ostream>

#include "hostsim/SimulatedMac.h"

// Lets GoogleTest show texts in its failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace trevlin::hostsim::testing {

struct ToolResult {
  QString output;  // standard output, or both streams when they were merged
  QString errors;  // standard error when kept apart
  int exitCode = -1;
  bool finished = false;
};

// A start-up environment that owes nothing to the machine running the tests.
inline QProcessEnvironment cleanEnvironment() {
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
  environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  return environment;
}

inline ToolResult runProcess(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment, bool mergeChannels) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setProcessEnvironment(environment);
  process.setStandardInputFile(QProcess::nullDevice());
  if (mergeChannels) process.setProcessChannelMode(QProcess::MergedChannels);
  process.start();
  ToolResult result;
  result.finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
  result.output = QString::fromUtf8(process.readAllStandardOutput());
  if (!mergeChannels) result.errors = QString::fromUtf8(process.readAllStandardError());
  result.exitCode = process.exitCode();
  return result;
}

// Runs a command line the way the application does: "/bin/zsh -c", the stand-ins first on the
// PATH, zsh's start-up from an empty ZDOTDIR, standard output and error read together.
inline ToolResult runShell(const SimulatedMac& mac, const QString& commandLine) {
  return runProcess(QStringLiteral("/bin/zsh"), {QStringLiteral("-c"), commandLine},
                    mac.processEnvironment(cleanEnvironment()), true);
}

}  // namespace trevlin::hostsim::testing
