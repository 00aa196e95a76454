#pragma once

#include "platform/Process.h"

#include <QProcessEnvironment>
#include <QString>
#include <memory>

// Every path and tool of the Mac that the application uses, in one place. On a Mac they are the
// Mac's own. On other hosts they point into a simulated Mac: the folder named by the environment
// variable TREVLIN_MAC_ROOT or, when it is not set, a default root in the user's data folder
// ("<data>/trevlin/mac"), laid out with the stand-in tools on first use and kept from run to
// run, and child processes find the stand-ins first on their PATH. On every system zsh starts
// from an empty folder of the process's own as its ZDOTDIR, so that no start-up file of the user
// (~/.zshenv or one in an inherited ZDOTDIR) interferes. /bin/zsh is always the real zsh.
namespace platform::MacPaths {

// The shell that runs command lines: "/bin/zsh".
QString zsh();
// The launch agent loader: "/bin/launchctl".
QString launchctl();
// The applications folder: "/Applications".
QString applicationsFolder();
// The current user's home folder.
QString homeDirectory();

// The folder that stands for the Mac's "/" on this host; empty on a Mac.
QString simulatedRoot();

// The environment of the processes the application starts.
QProcessEnvironment childProcessEnvironment();
// The same environment, made ready for exec. It is made again only when this process's own
// environment or the start-up folder below has changed since it was last made, so a program
// started many times in a row does not pay for it at each start.
std::shared_ptr<const CStringArray> childExecEnvironment();

// The ZDOTDIR of the processes the application starts: a folder only this user can enter,
// made empty for this process and replaced by a new one whenever something has been put in it.
// It is removed when the process ends.
QString emptyStartupFolder();
// Removes that folder now (the process is ending without its static destructors); a later
// emptyStartupFolder() makes another.
void removeEmptyStartupFolder();

}  // namespace platform::MacPaths
