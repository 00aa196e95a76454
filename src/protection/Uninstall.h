#pragma once

#include <QString>

// Removing the application from this Mac.
namespace uninstall {

// The application bundle in the applications folder: "<Applications>/TREVLIN.app".
QString applicationBundlePath();

// The command line that removes the bundle: "rm -rf" and the bundle's path, quoted for zsh.
QString removalCommandLine();

// Runs the removal through `shell` and returns everything it printed; the empty text means
// the bundle is gone (also when there was none).
QString removeApplicationBundle();

// `text` as one single-quoted zsh word that reads back as the same text.
QString shellQuoted(const QString& text);

}  // namespace uninstall
