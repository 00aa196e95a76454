/*
 * Checks the PIN typed at start with the service and, once it is accepted, replaces the main
 * window's content with the home screen. The attempt number lives in the user defaults: it is read
 * again before each check, and stored anew when the service refuses or accepts the PIN. Cancel and
 * an accepted retrieval ask the presenter to close its sheet, and end this window directly when
 * the presenter does not hold it. Replies arrive later through a guarded pointer, so one that
 * comes after the sheet is gone is dropped.
 */
#include "pin/VerifyPinOnStart.h"

#include "service/ReplyAcceptance.h"

#include "app/AppDelegate.h"
#include "app/CommmonFunction.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pin/PinSheets.h"
#include "pin/RetrivePinPage.h"
#include "platform/Application.h"
#include "platform/MainQueue.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

namespace {
// The retrieval page that replaced a PIN sheet at start: it outlives the sheet that made it, for
// as long as its Back may be pressed (until the next such page).
std::shared_ptr<RetrivePinPage> shownRetrievalPage;

// Null when there is no delegate or it has no window recorded; callers must allow for that.
platform::Window* recordedMainWindow() {
  AppDelegate* delegate = sharedAppDelegate();
  return delegate ? delegate->mainWindow.data() : nullptr;
}
}  // namespace

VerifyPinOnStart::VerifyPinOnStart(const QString& windowNibName)
    : PinEntrySheet(windowNibName, QStringLiteral("btnRetrieveMyPin"), recordedMainWindow()) {}

void VerifyPinOnStart::windowDidLoad() {
  PinEntrySheet::windowDidLoad();
  btnRetrieveMyPin = retrieveButton();
  diagnostics::line(QStringLiteral("Current User email - ") +
                    platform::UserDefaults::standard()
                        .stringForKey(PreferenceKey::userEmail)
                        .value_or(QString()));
}

bool VerifyPinOnStart::isPresenterSheet() const { return verifyPinOnStartSheet.get() == this; }

void VerifyPinOnStart::verify(QObject*) {
  attemp = platform::UserDefaults::standard().integerForKey(PreferenceKey::attemp);
  QPointer<VerifyPinOnStart> self(this);
  CommonWS::shared().checkPin(attemp, pinTF->text(),
                              [self](std::optional<BaseModel<CheckPinModel>> reply, bool success) {
                                if (self) self->handleVerifyResponse(reply, success);
                              });
}

void VerifyPinOnStart::handleVerifyResponse(const std::optional<BaseModel<CheckPinModel>>& reply,
                                            bool success) {
  if (!success) {
    showAlert(ooopsText(), errorInPinVerifyText());
    return;
  }
  // A call can succeed and still bring no reply. The sheet then stays open and the attempt number
  // is left as it was.
  if (!reply) return;
  auto& defaults = platform::UserDefaults::standard();
  if (!reply->status) {
    showAlert(ooopsText(), reply->msg);
    // The next number is worked out from the one just sent and the service's message, then stored,
    // because verify reads it from the defaults and not from this field.
    attemp = pin_sheets::attemptAfterRefusal(attemp, reply->msg);
    defaults.setInteger(PreferenceKey::attemp, attemp);
    return;
  }
  CommonWS::shared().syncURL([] {});
  defaults.setInteger(PreferenceKey::attemp, 1);
  // The window given at construction may be null. The one that is main now then takes its place,
  // and showHomeScreen works on the same window.
  if (!mainWindow) mainWindow = platform::Application::shared().mainWindow();
  if (mainWindow) mainWindow->endSheet(window());
  // A sheet that is not carried by the main window (opened elsewhere) goes as well.
  pin_sheets::endSheet(window());
  showHomeScreen();
}

// The window is changed only after the controller has been made, so a missing storyboard or
// controller leaves it as it was.
void VerifyPinOnStart::showHomeScreen() {
  if (!mainWindow) return;
  auto storyboard = platform::Storyboard::named(QStringLiteral("Main"));
  if (!storyboard) return;
  auto home =
      storyboard->instantiate<platform::ViewController>(QStringLiteral("SplitViewController"));
  if (!home) return;
  mainWindow->setFixedContentSize(QSize(800, 500));
  mainWindow->setContentViewController(home);
  mainWindow->setTitleVisibility(platform::Window::TitleVisibility::hidden);
  mainWindow->setTitlebarAppearsTransparent(true);
}

void VerifyPinOnStart::cancel(QObject*) {
  // Keeps this controller alive while the presenter lets go of it.
  auto self = sharedAs<VerifyPinOnStart>();
  // Asked before closeSheet, which is handed the very pointer that isPresenterSheet compares with
  // and may change it.
  const bool held = isPresenterSheet();
  CommmonFunction::shared().closeSheet(verifyPinOnStartSheet);
  if (!held) pin_sheets::endSheet(window());
  const auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolForKey(PreferenceKey::isPinSeted) &&
      !defaults.boolForKey(PreferenceKey::isLoggedOut))
    CommmonFunction::shared().showVerifyPinOnStart();
}

void VerifyPinOnStart::retrieve(QObject*) {
  isFromVerifyPinOnStart = true;
  QPointer<VerifyPinOnStart> self(this);
  // The request starts from the main queue, not within the click, so the sheet is checked twice:
  // before the request goes out and again when its reply comes.
  platform::MainQueue::async([self] {
    if (!self) return;
    CommonWS::shared().retrievePin(
        [self](std::optional<BaseModel<RetrievePinModel>> reply, bool success) {
          if (self) self->handleRetrieveResponse(reply, success);
        });
  });
}

void VerifyPinOnStart::handleRetrieveResponse(
    const std::optional<BaseModel<RetrievePinModel>>& reply, bool success) {
  if (!acceptedReply(reply, success, retrievalDecodingErrorLine)) return;
  // Closing may release the last other owner of this sheet, while window() and retrievePage are
  // still needed below.
  auto self = sharedAs<VerifyPinOnStart>();
  shownRetrievalPage = retrievePage;
  const bool held = isPresenterSheet();
  CommmonFunction::shared().closeSheet(verifyPinOnStartSheet);
  if (!held) pin_sheets::endSheet(window());
  if (platform::Window* main = recordedMainWindow()) main->beginSheet(retrievePage->window());
}
