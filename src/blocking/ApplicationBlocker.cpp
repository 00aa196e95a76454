/*
 * Reacts to an application becoming active: printMe compares its localised name with the stored
 * block list, asks a match to quit through AppleScript and then raises the block page. The
 * comparison is exact, letter case included. Nothing happens when no list is stored or the
 * notification yields no name.
 */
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

std::optional<QString> activatedApplicationName(const platform::Notification& notification) {
  const auto application = platform::Workspace::activatedApplication(notification);
  if (!application || application->localizedName().isEmpty()) return std::nullopt;
  return application->localizedName();
}

void AppDelegate::printMe(const platform::Notification& notification) {
  if (!platform::Workspace::activatedApplication(notification)) return;
  const auto blocked =
      platform::UserDefaults::standard().stringArrayForKey(PreferenceKey::blockedAppDetails);
  if (!blocked) return;
  const auto active = activatedApplicationName(notification);
  if (!active) return;
  for (const QString& name : *blocked) {
    // The loop goes on after a match, so a name stored twice gets two quit requests.
    if (name != *active) continue;
    quitApplication(name);
    if (wc) showBlockPageWindow(*wc, true);
  }
}
