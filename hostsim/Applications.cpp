/*
 * Writes and lists application bundles on disk and records activations, for a simulated Mac that
 * other code observes through these files. writeApplicationBundle creates the folders, then the
 * optional icon, then the Info.plist, and listApplications reads the same plist keys back. Only
 * folders ending in ".app" are listed, so a bundle needs that ending to be found again.
 * Activations go to a separate log with one JSON object to a line.
 */
#include "hostsim/Applications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

namespace trevlin::hostsim {

namespace {

// Serves as both the icon's file name and the CFBundleIconFile value, which keeps the two in step;
// the plist value carries no suffix.
const QString iconName = QStringLiteral("AppIcon");

// A plist dictionary is a flat run of key and string elements, so each pair must stay together,
// and the list keeps the caller's order. The writer escapes the text: "R&D" becomes "R&amp;D".
QByteArray infoPlist(const QList<QPair<QString, QString>>& entries) {
  QByteArray bytes;
  QXmlStreamWriter xml(&bytes);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeDTD(
      QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
  xml.writeStartElement(QStringLiteral("plist"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  xml.writeStartElement(QStringLiteral("dict"));
  for (const auto& [key, value] : entries) {
    xml.writeTextElement(QStringLiteral("key"), key);
    xml.writeTextElement(QStringLiteral("string"), value);
  }
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  return bytes;
}

}  // namespace

QString writeApplicationBundle(const QString& applicationsDir, const QString& bundleName,
                               const QString& bundleIdentifier, const QString& name,
                               const QByteArray& iconSvg) {
  const QString bundle = applicationsDir + QLatin1Char('/') + bundleName;
  // The name must be a single path component; a slash, "." or ".." would put the bundle somewhere
  // else. These tests come before mkpath, so a refused name creates nothing. An existing folder is
  // no error, and its plist is then replaced.
  if (bundleName.isEmpty() || bundleName.contains(QLatin1Char('/')) || bundleName == "." ||
      bundleName == ".." || !QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"))) {
    return {};
  }
  using Entry = QPair<QString, QString>;
  QList<Entry> entries;
  if (!bundleIdentifier.isEmpty()) entries << Entry("CFBundleIdentifier", bundleIdentifier);
  if (!name.isEmpty()) entries << Entry("CFBundleName", name);
  // The icon is written before the plist that names it, so a failure here never leaves a new plist
  // pointing to a missing icon.
  if (!iconSvg.isEmpty()) {
    const QString resources = bundle + QStringLiteral("/Contents/Resources");
    if (!QDir().mkpath(resources) ||
        !replaceFile(resources + QLatin1Char('/') + iconName + QStringLiteral(".svg"), iconSvg))
      return {};
    entries << Entry("CFBundleIconFile", iconName);
  }
  entries << Entry("CFBundlePackageType", "APPL");
  return replaceFile(bundle + QStringLiteral("/Contents/Info.plist"), infoPlist(entries)) ? bundle
                                                                                        : QString();
}

QList<ApplicationBundle> listApplications(const QString& applicationsDir) {
  QList<ApplicationBundle> applications;
  for (const QFileInfo& entry : QDir(applicationsDir)
                                    .entryInfoList({QStringLiteral("*.app")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    ApplicationBundle application;
    application.path = entry.absoluteFilePath();
    application.identifier =
        bundleInfoValue(application.path, QStringLiteral("CFBundleIdentifier")).value_or(QString());
    // Used only when the plist gives no name. completeBaseName() removes just the last suffix, so
    // "Tool 1.2.app" becomes "Tool 1.2".
    application.name = bundleInfoValue(application.path, QStringLiteral("CFBundleName"))
                           .value_or(entry.completeBaseName());
    applications << application;
  }
  return applications;
}

bool appendActivation(const StatePaths& paths, const QString& localizedName,
                      const QString& bundleIdentifier) {
  QDir().mkpath(QFileInfo(paths.activationsFile()).absolutePath());
  QFile file(paths.activationsFile());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QJsonObject record{{QStringLiteral("localizedName"), localizedName},
                           {QStringLiteral("bundleIdentifier"), bundleIdentifier}};
  // Compact JSON escapes line breaks inside strings, so a record always takes exactly one line.
  const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
  // The flush pushes the buffered line out while the caller still holds the lock, and lets a
  // failed write show in the result.
  return file.write(line) == line.size() && file.flush();
}

}  // namespace trevlin::hostsim
