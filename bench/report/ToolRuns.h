#pragma once

// The tool runs that a program made, as the simulated Mac's call log records them, started
// again bare, the way the program starts each tool: networksetup as a command line through
// /bin/zsh -c (the program runs its DNS commands through the shell, which finds the stand-in on
// the PATH), launchctl and osascript directly at their paths; each with the environment the
// program gives its children. A floor made of these is the same runs, without the program.

#include "BenchSupport.h"
#include "platform/AppleScript.h"
#include "platform/MacPaths.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// One word of a zsh command line, in single quotes (each single quote in it written as '\'').
inline QString shellWord(QString word) {
  word.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + word + QLatin1Char('\'');
}

// The program and arguments that start one recorded call (the tool's name, then its arguments)
// as the program starts it; nothing for a tool the program does not run.
inline std::optional<std::vector<std::string>> startedAs(const QStringList& call) {
  if (call.isEmpty()) return std::nullopt;
  const QString& tool = call.first();
  std::vector<std::string> words;
  if (tool == QLatin1String("networksetup")) {
    QStringList line;
    for (const QString& word : call) line.append(shellWord(word));
    return std::vector<std::string>{platform::MacPaths::zsh().toStdString(), "-c",
                                    line.join(u' ').toStdString()};
  }
  if (tool == QLatin1String("launchctl")) {
    words.push_back(platform::MacPaths::launchctl().toStdString());
  } else if (tool == QLatin1String("osascript")) {
    words.push_back(platform::AppleScript::osascriptPath().toStdString());
  } else {
    return std::nullopt;
  }
  for (qsizetype i = 1; i < call.size(); ++i) words.push_back(call.at(i).toStdString());
  return words;
}

// The environment the program gives the processes it starts, as posix_spawn takes it.
inline std::vector<std::string> childEnvironment() {
  std::vector<std::string> entries;
  for (const QString& entry : platform::MacPaths::childProcessEnvironment().toStringList())
    entries.push_back(entry.toStdString());
  return entries;
}

// Every call's start, in order; nothing when a call names a tool the program does not run
// (`unknown` then holds it).
inline std::optional<std::vector<std::vector<std::string>>> startsOf(
    const QList<QStringList>& calls, QStringList* unknown = nullptr) {
  std::vector<std::vector<std::string>> starts;
  for (const QStringList& call : calls) {
    auto words = startedAs(call);
    if (!words) {
      if (unknown) *unknown = call;
      return std::nullopt;
    }
    starts.push_back(std::move(*words));
  }
  return starts;
}

// Runs every start bare, one after the other, each read to its end and waited for.
inline void replay(const std::vector<std::vector<std::string>>& starts,
                   const std::vector<std::string>& environment) {
  for (const std::vector<std::string>& words : starts) bareRun(words, environment);
}

}  // namespace bench
