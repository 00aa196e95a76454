#pragma once

#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

class QFileIconProvider;
class QFileSystemWatcher;

namespace platform {

// One running application as the workspace lists it.
class RunningApplication {
 public:
  QString bundleIdentifier() const { return bundleIdentifier_; }
  QString localizedName() const { return localizedName_; }
  qint64 processIdentifier() const { return processIdentifier_; }

  // Asks the application to quit, as the user's Quit would (it may answer as it answers any
  // quit); true when the request reached it. Only applications of the current user are listed,
  // and the request goes only to the process that was listed.
  bool terminate() const;

 private:
  friend class Workspace;
  QString bundleIdentifier_;
  QString localizedName_;
  qint64 processIdentifier_ = 0;
  QString endpoint_;
};

// A workspace object: the desktop's view of applications. Each object has a notification
// centre of its own on which application activations are announced.
//
// Activations on this host: the simulated Mac keeps the applications that became active as an
// append-only list under its root; every workspace object watches it (a file-system watch, no
// polling) and announces each activation made after the object was created, in order, with
// didActivateApplicationNotification. The notification's object is its user information: a
// map holding the activated application under applicationKey.
//
// Running applications on this host: every copy of the application registers itself, for the
// current user only, in a folder of the user's runtime directory (one folder per Mac, so copies
// that run against different simulated Macs do not see each other), with a local socket on
// which it accepts a terminate request from a process of the same user. When the runtime
// directory or that folder in it is not this user's own with mode 0700, the folder is in the
// user's data folder instead. A registration whose process has ended is ignored and removed by
// the next listing.
class Workspace : public QObject {
  Q_OBJECT

 public:
  static inline const QString didActivateApplicationNotification =
      QStringLiteral("NSWorkspaceDidActivateApplicationNotification");
  // The key of the activated application in the notification's user information.
  static inline const QString applicationKey = QStringLiteral("NSWorkspaceApplicationKey");

  // The first workspace object of a process registers the process as a running application
  // when it is the main bundle's executable. A process that cannot be registered says why on
  // standard error and ends with status 1: no copy runs unseen beside another.
  Workspace();
  ~Workspace() override;

  NotificationCenter& notificationCenter() { return center_; }

  // The activated application an activation notification carries; nothing when it has none.
  static std::optional<RunningApplication> activatedApplication(const Notification& notification);

  // The location of the application bundle with this identifier (compared without regard to
  // letter case) in the applications folder or one of its sub-folders; nothing when there is
  // none.
  std::optional<QUrl> urlForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const;
  // The same lookup for many identifiers at once, reading the applications folder and each
  // bundle's Info.plist once for all of them: one answer per identifier, in the same order.
  QList<std::optional<QUrl>> urlsForApplicationsWithBundleIdentifiers(
      const QStringList& bundleIdentifiers) const;
  // The names of the entries at the top level of the applications folder, each one whole
  // directory entry as the file system holds it (a name may hold a line feed or bytes that are
  // not UTF-8); empty when the folder cannot be read.
  static QList<QByteArray> applicationsFolderEntries();
  // The icon of a file: for an application bundle the icon its Info.plist names
  // (CFBundleIconFile in Contents/Resources), else the desktop's icon for that kind of file.
  QIcon iconForFile(const QString& path) const;

  // The running applications of the current user, in the order they were started.
  QList<RunningApplication> runningApplications() const;

  // Lists the current process as a running application with the main bundle's identifier and
  // name, answering terminate requests through Application::terminate(). Once per process;
  // whether the process is listed.
  static bool registerCurrentApplication();

  // The folder that holds the registrations of running applications (made when the process
  // registers); empty when this user has neither a runtime folder nor a data folder.
  static QString runningApplicationsFolder();

 private:
  void watchActivations();
  void readActivations();

  NotificationCenter center_;
  // Made on first use and kept: it keeps the desktop's icons it has read (a folder's, a file's),
  // which every later file of that kind shares, instead of reading their images again each time.
  mutable std::unique_ptr<QFileIconProvider> iconProvider_;
  QFileSystemWatcher* watcher_ = nullptr;
  QString activations_;
  qint64 readOffset_ = 0;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::RunningApplication)
