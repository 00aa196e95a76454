#pragma once

// The state of a simulated Mac as the stand-in tools keep it: plain files under the root, so
// that every call of a tool (a process of its own) sees what the calls before it left, and a
// test can set the Mac up or read it back without running a tool.
//
// <root>/hostsim/
//   network/services      the network services in listing order, one a line; a line that
//                         begins with "*" is a disabled service
//   network/dns/<name>    the DNS servers of one service, one a line (no file: none)
//   network/refusing      services whose DNS servers cannot be changed, one a line
//   quiet                 "<tool> <command>" lines, e.g. "networksetup -getdnsservers":
//                         the tool prints nothing for that command
//   calls.log             every call, one JSON array of its argv a line, in order
//   launchd/loaded        the property list paths loaded with launchctl, one a line
//   workspace/activations the applications that became active, one JSON object a line
//                         ({"localizedName": ..., "bundleIdentifier": ...}), appended in order
//   workspace/quits       the applications asked to quit through osascript, one JSON array
//                         holding the application's name a line, in order
//   lock                  taken by every call while it reads and writes the state

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "hostsim/StateFiles.h"

namespace trevlin::hostsim {

// The environment variable that names the simulated Mac's root.
inline constexpr char rootVariable[] = "TREVLIN_MAC_ROOT";

class StatePaths {
 public:
  explicit StatePaths(QString root);

  const QString& root() const { return root_; }
  QString stateDir() const;
  QString servicesFile() const;
  QString dnsDir() const;
  QString dnsFile(const QString& service) const;
  QString refusingFile() const;
  QString quietFile() const;
  QString callLog() const;
  QString loadedAgentsFile() const;
  QString activationsFile() const;
  QString quitRequestsFile() const;
  QString lockFile() const;

 private:
  QString root_;
};

struct ServiceEntry {
  QString name;
  bool enabled = true;
};

// Checks that `root` names a laid-out simulated Mac (an absolute path to a folder holding the
// state folder); returns an explanation when it does not.
std::optional<QString> rootProblem(const QString& root);

// The name of a service as a file name: "%", "/", control characters and a leading "." are
// percent-encoded, everything else stays readable ("Thunderbolt Bridge").
QString encodeFileName(const QString& name);

// A service name can be stored in the listing when it is not empty, does not begin with "*"
// (the disabled mark) and holds no line break.
bool isStorableServiceName(const QString& name);

// An address networksetup takes as a DNS server: IPv4, or IPv6 with or without a zone after a
// "%" ("fe80::1%en0"), the zone an interface's name or number.
bool isServerAddress(const QString& text);

// Lines of a text file; a missing file has none. Empty lines and trailing carriage returns
// are dropped.
QStringList readLines(const QString& path);
// Replaces the file atomically with `bytes`: written beside it, then renamed into place; a
// file that is there must be writable, and keeps its permissions.
// Nothing waits for the disk: the state only has to be whole for the next call to read it.
bool replaceFile(const QString& path, const QByteArray& bytes);
// Replaces the file atomically with the lines, each ended by a newline; creates its folder.
bool writeLines(const QString& path, const QStringList& lines);

QList<ServiceEntry> readServices(const StatePaths& paths);
bool writeServices(const StatePaths& paths, const QList<ServiceEntry>& services);

QStringList readDnsServers(const StatePaths& paths, const QString& service);
bool writeDnsServers(const StatePaths& paths, const QString& service, const QStringList& servers);

bool isQuiet(const StatePaths& paths, const QString& tool, const QString& command);

// One call as a line of the call log, and back.
QByteArray encodeCall(const QStringList& argv);
std::optional<QStringList> decodeCall(const QByteArray& line);
bool appendCall(const StatePaths& paths, const QStringList& argv);
QList<QStringList> readCalls(const StatePaths& paths);

// A value of the top-level dictionary of an application bundle's Contents/Info.plist (XML
// form), as text; nothing when the bundle, the file or the key is missing.
std::optional<QString> bundleInfoValue(const QString& bundlePath, const QString& key);

// Holds the state lock for its lifetime (an advisory lock on the lock file, released by the
// system when the process ends, so a crashed call never leaves it taken).
class StateLock {
 public:
  explicit StateLock(const StatePaths& paths);

  bool isLocked() const { return lock_.isLocked(); }

 private:
  statefiles::StateLock lock_;
};

}  // namespace trevlin::hostsim
