/*
 * Asks the service to check a PIN and turns protection off only when it agrees. PinEntrySheet
 * supplies the window and routes its buttons to verify, cancel and retrieve. verify sends the
 * stored attempt number with the typed PIN, and handleVerifyResponse updates that number and posts
 * the resulting state. Replies that arrive after the controller is gone are dropped.
 */
#include "pin/DisablePin.h"

#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pin/PinSheets.h"
#include "pin/RetrivePinPage.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

namespace {
void postPinProtection(bool on) {
  platform::NotificationCenter::defaultCenter().post(NotificationName::pinProtectionOff, on);
}
}  // namespace

DisablePin::DisablePin(const QString& windowNibName)
    : PinEntrySheet(windowNibName, QStringLiteral("btnRetrieveMyPin"),
                    platform::Application::shared().mainWindow()) {}

void DisablePin::windowDidLoad() {
  // The base call comes first: it raises the stored attempt number that verify later reads.
  PinEntrySheet::windowDidLoad();
  btnRetrieveMyPin = retrieveButton();
  postPinProtection(true);
}

void DisablePin::verify(QObject*) {
  // Read afresh at each Verify, so a number changed elsewhere in the meantime is the one sent.
  attemp = platform::UserDefaults::standard().integerForKey(PreferenceKey::attemp);
  QPointer<DisablePin> self(this);
  CommonWS::shared().checkPin(attemp, pinTF->text(),
                              [self](std::optional<BaseModel<CheckPinModel>> reply, bool success) {
                                if (self) self->handleVerifyResponse(reply, success);
                              });
}

void DisablePin::handleVerifyResponse(const std::optional<BaseModel<CheckPinModel>>& reply,
                                      bool success) {
  auto& defaults = platform::UserDefaults::standard();
  if (!success) {
    showAlert(ooopsText(), errorInPinSetupText());
    postPinProtection(true);
    return;
  }
  // An empty reply changes nothing: no alert, no new number, no notification, and the sheet stays
  // open.
  if (!reply) return;
  if (!reply->status) {
    showAlert(QString(), reply->msg);
    // The next number depends on the service's message as well as the current number. It is also
    // stored, so it outlives this sheet; a failed call, handled above, leaves it alone.
    attemp = pin_sheets::attemptAfterRefusal(attemp, reply->msg);
    defaults.setInteger(PreferenceKey::attemp, attemp);
    postPinProtection(true);
    return;
  }
  postPinProtection(false);
  diagnostics::line(QStringLiteral("Setup Pin Model Response - ") + reply->description());
  // An accepted PIN ends the run of refusals, so the next check starts from 1 again.
  defaults.setInteger(PreferenceKey::attemp, 1);
  close();
}

void DisablePin::cancel(QObject*) {
  if (!isWindowLoaded()) return;
  if (mainWindow) mainWindow->endSheet(window());
  pin_sheets::endSheet(window());
}

void DisablePin::retrieve(QObject*) {
  QPointer<DisablePin> self(this);
  CommonWS::shared().retrievePin(
      [self](std::optional<BaseModel<RetrievePinModel>> reply, bool success) {
        if (self) self->handleRetrieveResponse(reply, success);
      });
}
