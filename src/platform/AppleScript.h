#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Scripts in the system's scripting language, run by the system's script tool, osascript. The
// script's source is fixed by the caller; texts that come from outside reach it only as
// arguments of its run handler ("on run argv"), never as part of its source.
namespace platform::AppleScript {

// The script tool: "/usr/bin/osascript" on a Mac, the simulated Mac's stand-in elsewhere.
QString osascriptPath();

// The tool's arguments for a script: its lines, each after "-e", then the run handler's
// arguments.
QStringList toolArguments(const QStringList& sourceLines, const QStringList& arguments);

struct Result {
  // The run's result as text, when it produced one.
  std::optional<QString> stringValue;
  // Why the script could not run, or the error it ended with.
  std::optional<QString> errorInfo;
};

// Runs the script with the run handler's arguments and waits for it to end (blocking the
// calling thread).
Result run(const QStringList& sourceLines, const QStringList& arguments);

}  // namespace platform::AppleScript
