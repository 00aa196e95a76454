#include "blocking/ApplicationBlocker.h"

#include "app/AppDelegate.h"
#include "common/Diagnostics.h"
#include "common/PreferenceKeys.h"
#include "pages/FAQWC.h"
#include "platform/AppleScript.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

// The name is the run handler's argument: it never becomes part of the script's source.
const QStringList quitScript = {QStringLiteral("on run argv"),
                                QStringLiteral("tell application (item 1 of argv) to quit"),
                                QStringLiteral("end run")};

}  // namespace

void quitApplication(const QString& name) {
  const platform::AppleScript::Result result = platform::AppleScript::run(quitScript, {name});
  // A text result takes precedence over an error; a run that gives neither prints nothing.
  if (result.stringValue) {
    diagnostics::line(*result.stringValue);
  } else if (result.errorInfo) {
    diagnostics::line(QStringLiteral("error: ") + *result.errorInfo);
  }
}

void showBlockPageWindow(FAQWC& blockPage, bool regardless) {
  // Set before window() is called, because that call may load the window, and the flag decides
  // what gets loaded.
  showBlockPage = true;
  platform::Window* window = blockPage.window();
  if (!window) return;
  if (QScreen* screen = QGuiApplication::primaryScreen()) window->resize(screen->geometry().size());
  if (regardless) {
    window->orderFrontRegardless();
  } else {
    window->orderFront();
  }
}

QStringList namesToQuit(const platform::Notification& notification, const QStringList& names,
                        const QStringList& identifiers) {
  const auto application = platform::Workspace::activatedApplication(notification);
  if (!application) return {};
  const QString active = application->localizedName();
  QStringList quits;
  // An application without a localised name matches no name.
  if (!active.isEmpty()) {
    for (const QString& name : names) {
      if (name == active) quits.append(name);
    }
  }
  if (quits.isEmpty() && containsIdentifier(identifiers, application->bundleIdentifier()))
    quits.append(active);
  return quits;
}

bool sameIdentifier(const QString& a, const QString& b) {
  return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool containsIdentifier(const QStringList& identifiers, const QString& identifier) {
  return std::any_of(identifiers.cbegin(), identifiers.cend(),
                     [&](const QString& blocked) { return sameIdentifier(blocked, identifier); });
}

QStringList storedBlockedIdentifiers() {
  return platform::UserDefaults::standard()
      .stringArrayForKey(PreferenceKey::blockedAppIdentifiers)
      .value_or(QStringList());
}

void storeBlockedIdentifiers(const QStringList& identifiers) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObject(PreferenceKey::blockedAppIdentifiers, identifiers);
  defaults.synchronize();
}

void rememberBlockedIdentifiers(const QVector<ApplicationDetail>& listed) {
  const QStringList names = platform::UserDefaults::standard()
                                .stringArrayForKey(PreferenceKey::blockedAppDetails)
                                .value_or(QStringList());
  QStringList identifiers = storedBlockedIdentifiers();
  const qsizetype stored = identifiers.size();
  for (const ApplicationDetail& application : listed) {
    if (names.contains(application.name) && !application.bundleIdentifier.isEmpty() &&
        !containsIdentifier(identifiers, application.bundleIdentifier)) {
      identifiers.append(application.bundleIdentifier);
    }
  }
  if (identifiers.size() != stored) storeBlockedIdentifiers(identifiers);
}

void AppDelegate::printMe(const platform::Notification& notification) {
  const auto names =
      platform::UserDefaults::standard().stringArrayForKey(PreferenceKey::blockedAppDetails);
  for (const QString& name :
       namesToQuit(notification, names.value_or(QStringList()), storedBlockedIdentifiers())) {
    quitApplication(name);
    if (wc) showBlockPageWindow(*wc, true);
  }
}
