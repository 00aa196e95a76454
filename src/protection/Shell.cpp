/*
 * One zsh run serves both functions: the text form decodes the bytes form, and a failed launch
 * yields the error plus a newline, so never nothing.
 */
#include "protection/Shell.h"

#include "platform/MacPaths.h"
#include "platform/Process.h"

QByteArray shellBytes(const QString& commandLine) {
  const platform::ProcessResult result =
      platform::runProcess(platform::MacPaths::zsh(), {QStringLiteral("-c"), commandLine},
                           *platform::MacPaths::childExecEnvironment());
  if (!result.launched) return (result.error + QLatin1Char('\n')).toUtf8();
  return result.output;
}

QString shell(const QString& commandLine) { return QString::fromUtf8(shellBytes(commandLine)); }
