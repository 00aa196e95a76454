#include "protection/Shell.h"

#include "platform/MacPaths.h"
#include "platform/Process.h"

QString shell(const QString& commandLine) {
  const platform::ProcessResult result =
      platform::runProcess(platform::MacPaths::zsh(), {QStringLiteral("-c"), commandLine},
                           platform::MacPaths::childProcessEnvironment());
  if (!result.launched) return result.error + QLatin1Char('\n');
  return QString::fromUtf8(result.output);
}
