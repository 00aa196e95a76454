/*
 * Deletes the application bundle by building a quoted rm command and running it through shell.
 */
#include "protection/Uninstall.h"

#include "platform/MacPaths.h"
#include "protection/Shell.h"

namespace uninstall {

QString applicationBundlePath() {
  return platform::MacPaths::applicationsFolder() + QStringLiteral("/TREVLIN.app");
}

QString shellQuoted(const QString& text) {
  QString quoted = text;
  // Closes the quote, adds an escaped apostrophe and reopens: it's becomes 'it'\''s'.
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + quoted + u'\'';
}

QString removalCommandLine() {
  return QStringLiteral("rm -rf ") + shellQuoted(applicationBundlePath());
}

QString removeApplicationBundle() { return shell(removalCommandLine()); }

}  // namespace uninstall
