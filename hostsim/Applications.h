#pragma once

// The applications of a simulated Mac: the bundles in its Applications folder and the list of
// activations that the workspaces watching the Mac read (see SimulatedState.h).

#include <QList>
#include <QString>

#include "hostsim/SimulatedState.h"

namespace trevlin::hostsim {

struct ApplicationBundle {
  QString path;        // <Applications>/<name>.app
  QString identifier;  // CFBundleIdentifier; empty when the bundle has none
  QString name;        // CFBundleName, or the bundle's file name without ".app"
};

// Writes the bundle "<applicationsDir>/<bundleName>" with a Contents/Info.plist holding the
// identifier and the name (each left out when empty) and, when `iconSvg` is given, an icon in
// Contents/Resources named by CFBundleIconFile. The bundle's path; empty when it failed.
QString writeApplicationBundle(const QString& applicationsDir, const QString& bundleName,
                               const QString& bundleIdentifier, const QString& name = {},
                               const QByteArray& iconSvg = {});

// The bundles directly in the folder, sorted by file name.
QList<ApplicationBundle> listApplications(const QString& applicationsDir);

// Appends an activation, as when the application comes to the front. The caller holds the
// state lock.
bool appendActivation(const StatePaths& paths, const QString& localizedName,
                      const QString& bundleIdentifier);

}  // namespace trevlin::hostsim
