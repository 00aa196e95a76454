#include "platform/AppleScript.h"

#include "platform/MacPaths.h"
#include "platform/Process.h"

#if defined(TREVLIN_WITH_HOSTSIM)
#include "hostsim/RootLayout.h"
#endif

namespace platform::AppleScript {

QString osascriptPath() {
#if defined(Q_OS_MACOS)
  return QStringLiteral("/usr/bin/osascript");
#elif defined(TREVLIN_WITH_HOSTSIM)
  return trevlin::hostsim::RootLayout(MacPaths::simulatedRoot()).osascriptPath();
#else
  return MacPaths::simulatedRoot() + QStringLiteral("/usr/sbin/osascript");
#endif
}

// The lines "on run argv" and "end run" with the argument "-x" become: -e, on run argv, -e, end
// run, --, -x.
QStringList toolArguments(const QStringList& sourceLines, const QStringList& arguments) {
  QStringList toolArguments;
  for (const QString& line : sourceLines) toolArguments << QStringLiteral("-e") << line;
  // Whatever the arguments look like, the tool takes them as the run handler's.
  toolArguments << QStringLiteral("--");
  return toolArguments + arguments;
}

Result run(const QStringList& sourceLines, const QStringList& arguments) {
  const ProcessResult process = runProcess(osascriptPath(), toolArguments(sourceLines, arguments),
                                           *MacPaths::childExecEnvironment());
  Result result;
  if (!process.launched) {
    result.errorInfo = process.error;
    return result;
  }
  QString output = QString::fromUtf8(process.output);
  if (output.endsWith(QLatin1Char('\n'))) output.chop(1);
  if (process.exitStatus != 0) {
    result.errorInfo =
        output.isEmpty() ? QStringLiteral("osascript ended with status %1").arg(process.exitStatus)
                         : output;
  } else if (!output.isEmpty()) {
    result.stringValue = output;
  }
  return result;
}

}  // namespace platform::AppleScript
