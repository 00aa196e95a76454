#pragma once

#include "platform/NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QString>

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
// Running applications on this host: every copy of the application registers itself, for the
// current user only, in a folder of the user's runtime directory (one folder per Mac, so copies
// that run against different simulated Macs do not see each other), with a local socket on
// which it accepts a terminate request from a process of the same user. A registration whose
// process has ended is ignored and removed by the next listing.
class Workspace : public QObject {
  Q_OBJECT

 public:
  static inline const QString didActivateApplicationNotification =
      QStringLiteral("NSWorkspaceDidActivateApplicationNotification");

  // The first workspace object of a process registers the process as a running application
  // when it is the main bundle's executable.
  Workspace();
  ~Workspace() override;

  NotificationCenter& notificationCenter() { return center_; }

  // The running applications of the current user, in the order they were started.
  QList<RunningApplication> runningApplications() const;

  // Lists the current process as a running application with the main bundle's identifier and
  // name, answering terminate requests through Application::terminate(). Once per process;
  // whether the process is listed.
  static bool registerCurrentApplication();

  // The folder that holds the registrations of running applications; empty when this user
  // has no private runtime folder.
  static QString runningApplicationsFolder();

 private:
  NotificationCenter center_;
};

}  // namespace platform
