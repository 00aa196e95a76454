// The application delegate's duties that keep protection alive: the keep-on check of the
// filtering DNS, the launch agent, and one running copy of the application.

#include "app/AppDelegate.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/MacPaths.h"
#include "platform/Process.h"
#include "platform/UserDefaults.h"
#include "protection/DNSConfiguration.h"
#include "service/CommonWS.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace {

const QString separatorLine(71, u'=');
const QString launchAgentFile = QStringLiteral("com.mac.trevlin.plist");

QString launchAgentsFolder() {
  return platform::MacPaths::homeDirectory() + QStringLiteral("/Library/LaunchAgents");
}

// The server list as one bracketed line: each item quoted, with line breaks, quotation marks
// and backslashes escaped.
QString serverListText(const QStringList& items) {
  QStringList quoted;
  for (const QString& item : items) {
    QString escaped;
    for (const QChar c : item) {
      if (c == u'\n')
        escaped += QStringLiteral("\\n");
      else if (c == u'"')
        escaped += QStringLiteral("\\\"");
      else if (c == u'\\')
        escaped += QStringLiteral("\\\\");
      else
        escaped += c;
    }
    quoted.append(u'"' + escaped + u'"');
  }
  return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// Runs "/bin/launchctl load <path>" directly and logs what it printed.
void loadLaunchAgent(const QString& path) {
  const platform::ProcessResult result =
      platform::runProcess(platform::MacPaths::launchctl(), {QStringLiteral("load"), path},
                           *platform::MacPaths::childExecEnvironment());
  const QString text = result.launched ? QString::fromUtf8(result.output) : result.error;
  diagnostics::line(QStringLiteral("Load Plist - ") + text);
}

}  // namespace

void AppDelegate::keepDNSON() {
  // The check runs on time whatever window, sheet or alert is open; only the alert it may have
  // to show waits for its turn.
  if (!platform::UserDefaults::standard().boolForKey(PreferenceKey::dnsLastStatus)) return;
  DNSConfiguration& engine = DNSConfiguration::shared();
  if (!engine.isDNSConfigured()) {
    diagnostics::line(separatorLine);
    diagnostics::line(QStringLiteral("Current DNS IP - ") +
                      serverListText(engine.currentDNSServers()));
    engine.turnProtectionOn([this](bool success) { reapplyCompleted(success); });
  } else {
    diagnostics::line(separatorLine);
    diagnostics::line(QStringLiteral("NO CHANGE, Current DNS IP - ") +
                      serverListText(engine.currentDNSServers()));
  }
}

void AppDelegate::reapplyCompleted(bool success) {
  if (success) {
    CommonWS::shared().syncURL({});
    diagnostics::line(QStringLiteral("SET THE DNS IP - ") +
                      serverListText(DNSConfiguration::shared().currentDNSServers()));
    diagnostics::line(separatorLine);
  } else {
    showAlertInTurn(ooopsText(), requiresAdminPrivilegesText(), [] {
      diagnostics::line(QStringLiteral("found error in starting protaction"));
    });
  }
}

void AppDelegate::installLaunchAgent() {
  const QString folder = launchAgentsFolder();
  const QString resource = platform::Bundle::main().pathForResource(
      QStringLiteral("com.mac.trevlin"), QStringLiteral("plist"));
  const QString installed = folder + u'/' + launchAgentFile;

  const QFileInfo folderInfo(folder);
  if (!folderInfo.exists() && !folderInfo.isSymLink()) {
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (!error) {
      diagnostics::line(QStringLiteral("LaunchAgents Folder Created"));
    } else {
      diagnostics::line(QStringLiteral("Error creating LaunchAgents folder: ") +
                        QString::fromLocal8Bit(error.message()));
    }
  }

  // Never replaces a file: after the first launch the copy fails and the installed file stays.
  const QString failure = resource.isEmpty()
                              ? QStringLiteral("The application has no launch agent property list.")
                              : platform::FileManager::copyNewFile(resource, installed);
  if (failure.isEmpty()) {
    diagnostics::line(QStringLiteral("copied plist file to LaunchAgents folder"));
  } else {
    diagnostics::line(QStringLiteral("Error copying .plist file: ") + failure);
  }

  loadLaunchAgent(installed);

  // One running copy: every copy with this bundle identifier but the last listed is asked to
  // quit, whichever process that last one is.
  const QString ownIdentifier = platform::Bundle::main().bundleIdentifier();
  QList<platform::RunningApplication> copies;
  for (const platform::RunningApplication& application : shared->runningApplications()) {
    if (!ownIdentifier.isEmpty() && application.bundleIdentifier() == ownIdentifier)
      copies.append(application);
  }
  for (qsizetype i = 0; i + 1 < copies.size(); ++i) copies.at(i).terminate();
}

void AppDelegate::applicationWillTerminate(const platform::Notification&) {
  diagnostics::line(QStringLiteral("applicationWillTerminate"));
  loadLaunchAgent(platform::MacPaths::homeDirectory() +
                  QStringLiteral("/Library/LaunchAgents/com.mac.trevlin.plist"));
}
