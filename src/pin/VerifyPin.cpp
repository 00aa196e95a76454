/*
 * Checks a PIN with the service and then runs the one action named by the global pendingPinAction.
 * verify sends the typed text with the stored attempt count, and handleVerifyResponse either
 * updates that count after a refusal or picks the action's method. The caller must set
 * pendingPinAction, and for unblocking or signing out the matching screen pointer, before the PIN
 * is accepted. Service callbacks that touch the sheet hold it through a QPointer, because it may
 * be gone when the answer comes.
 */
#include "pin/VerifyPin.h"

#include "protection/Uninstall.h"

#include "service/ReplyAcceptance.h"

#include "app/SidebarViewController.h"
#include "blocking/BlackListWebsitesViewController.h"
#include "blocking/BlockAppsViewController.h"
#include "blocking/BlockWebsiteModels.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pin/PendingPinAction.h"
#include "pin/PinSheets.h"
#include "pin/RetrivePinPage.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/ProcessExit.h"
#include "platform/UserDefaults.h"
#include "protection/DNSConfiguration.h"
#include "protection/Shell.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

namespace {

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

void post(const QString& name, bool value) {
  platform::NotificationCenter::defaultCenter().post(name, value);
}


}  // namespace

VerifyPin::VerifyPin(const QString& windowNibName)
    : PinEntrySheet(windowNibName, QStringLiteral("btnRetrieveMyPinCode"),
                    platform::Application::shared().mainWindow()) {}

VerifyPin::~VerifyPin() = default;

void VerifyPin::windowDidLoad() {
  PinEntrySheet::windowDidLoad();
  btnRetrieveMyPinCode = retrieveButton();
}

void VerifyPin::verify(QObject*) {
  // Read afresh from the store at each check, so the count carries over from one sheet to the next
  // instead of living in this object.
  attemp = defaults().integerForKey(PreferenceKey::attemp);
  QPointer<VerifyPin> self(this);
  CommonWS::shared().checkPin(attemp, pinTF->text(),
                              [self](std::optional<BaseModel<CheckPinModel>> reply, bool success) {
                                if (self) self->handleVerifyResponse(reply, success);
                              });
}

// No success means the check itself failed, and the count is left alone; a reply with a false
// status means a refused PIN. Neither case ends the sheet, so the user can try again.
void VerifyPin::handleVerifyResponse(const std::optional<BaseModel<CheckPinModel>>& reply,
                                     bool success) {
  if (!success) {
    showAlert(ooopsText(), errorInPinVerifyText(), [] {
      if (pendingPinAction == PendingPinAction::disablePin)
        post(NotificationName::pinProtectionOff, defaults().boolForKey(PreferenceKey::isPinSeted));
    });
    return;
  }
  if (!reply) return;
  if (!reply->status) {
    showAlert(ooopsText(), reply->msg);
    attemp = pin_sheets::attemptAfterRefusal(attemp, reply->msg);
    // Stored right away, because the next verify takes the count from the store and not from
    // attemp.
    defaults().setInteger(PreferenceKey::attemp, attemp);
    return;
  }
  switch (pendingPinAction) {
    case PendingPinAction::none:
      break;
    case PendingPinAction::uninstallApp:
      uninstallApp();
      break;
    case PendingPinAction::protectionOff:
      protectionOff();
      break;
    case PendingPinAction::disablePin:
      disablePin();
      break;
    case PendingPinAction::unblockApp:
      unblockApp();
      break;
    case PendingPinAction::unblockWebsite:
      unblockWebsite();
      break;
    case PendingPinAction::signOut:
      signOut();
      break;
  }
}

void VerifyPin::uninstallApp() {
  diagnostics::line(QStringLiteral("Unistall App"));
  const QString output = uninstall::removeApplicationBundle();
  diagnostics::line(QStringLiteral("Result - ") + output);
  // An empty output counts as success; with text in it the rest of the chain is skipped.
  if (output.isEmpty()) {
    diagnostics::line(QStringLiteral("Unistall Success"));
    // The chain goes from protection off to the logout request, the stored flags and the exit; a
    // step starts after the one before has succeeded, and a failure stops it there. The callbacks
    // capture nothing, so the chain does not depend on this sheet, which is closed below without
    // waiting.
    DNSConfiguration::shared().turnProtectionOff([](bool cleared) {
      if (!cleared) return;
      ApiManager::shared().request(
          WebService::logout, {}, &CommonWS::printApiError,
          [](const std::optional<QByteArray>& body) {
            CommonWS::shared().handleLogoutResponse(body, [](bool status) {
              if (!status) return;
              diagnostics::line(QStringLiteral("Logout success in uninstall"));
              defaults().setBool(PreferenceKey::isLogin, false);
              defaults().setBool(PreferenceKey::isLoggedOut, true);
              defaults().setBool(PreferenceKey::dnsLastStatus, false);
              post(NotificationName::dnsState, false);
              // Comes last, since the flags and the notification must be done before the process
              // ends.
              platform::exitProcess(0);
            });
          });
    });
  }
  defaults().setInteger(PreferenceKey::attemp, 1);
  pinTF->clear();
  closeGate();
}

// The sheet ends without waiting for the result. dnsLastStatus turns false only after the
// protection was cleared; otherwise an alert names the missing admin rights and the flag keeps its
// value.
void VerifyPin::protectionOff() {
  DNSConfiguration::shared().turnProtectionOff([](bool cleared) {
    if (cleared) {
      defaults().setBool(PreferenceKey::dnsLastStatus, false);
      post(NotificationName::dnsState, false);
      return;
    }
    showAlert(ooopsText(), requiresAdminPrivilegesText());
    diagnostics::line(QStringLiteral("found error in close protaction"));
  });
  pinTF->clear();
  endOwnSheet();
}

// Unlike in protectionOff, the sheet stays open until the alert's callback, so a failed or empty
// reply leaves it up with the stored flag unchanged.
void VerifyPin::disablePin() {
  QPointer<VerifyPin> self(this);
  ApiManager::shared().request(WebService::removepin, {}, &CommonWS::printApiError,
                               [self](const std::optional<QByteArray>& body) {
                                 CommonWS::shared().handleRemovePinResponse(
                                     body,
                                     [self](std::optional<DisablePinModel> reply, bool success) {
                                       if (!success || !reply) return;
                                       defaults().setBool(PreferenceKey::isPinSeted, false);
                                       showAlert(reply->msg, QString(), [self] {
                                         post(NotificationName::pinProtectionOff, false);
                                         if (!self) return;
                                         self->endOwnSheet();
                                         self->pinTF->clear();
                                       });
                                     });
                               });
}

// The screen supplies the switch and the status to act on; when none is set, the gate just closes.
void VerifyPin::unblockApp() {
  if (blockAppsViewController)
    blockAppsViewController->toggleAppBlock(blockAppsViewController->blockAppSwitch,
                                            blockAppsViewController->blockStatus);
  pinTF->clear();
  closeGate();
}

void VerifyPin::unblockWebsite() {
  const auto screen = blackListWebsitesViewController.lock();
  // Both the screen and its domainID are required, since the request is built from the id: 57 is
  // sent as the text "57".
  if (!screen || !screen->domainID) return;
  QPointer<VerifyPin> self(this);
  // Weak, so the pending request does not keep the screen alive. Screen and sheet are checked
  // apart: after an accepted reply the row is removed even when the sheet is gone, and the sheet
  // closes even when the screen is.
  std::weak_ptr<BlackListWebsitesViewController> weakScreen = screen;
  ApiManager::shared().request(
      WebService::unblockWebsite,
      {{QStringLiteral("domain_id"), QString::number(*screen->domainID)}}, &CommonWS::printApiError,
      [self, weakScreen](const std::optional<QByteArray>& body) {
        CommonWS::shared().handleUnblockWebsiteResponse(
            body, [self, weakScreen](std::optional<UnblockWebsiteModel> reply, bool success) {
              if (!acceptedReply(reply, success, retrievalDecodingErrorLine)) return;
              if (const auto current = weakScreen.lock())
                current->removeWebsiteRow(current->websiteCheckbox);
              if (!self) return;
              self->pinTF->clear();
              self->closeGate();
            });
      });
}

void VerifyPin::signOut() {
  if (const auto sidebar = sidebarViewController.lock()) sidebar->sendSignOutRequest();
  pinTF->clear();
  endOwnSheet();
}

void VerifyPin::cancel(QObject*) {
  // Must run before pendingPinAction is reset below, as it reads it. An abandoned unblock posts
  // true, the still-blocked state, and an abandoned disablePin posts the stored flag; the other
  // actions post nothing.
  switch (pendingPinAction) {
    case PendingPinAction::disablePin:
      post(NotificationName::pinProtectionOff, defaults().boolForKey(PreferenceKey::isPinSeted));
      break;
    case PendingPinAction::unblockApp:
      post(NotificationName::blockAppSwitchState, true);
      break;
    case PendingPinAction::unblockWebsite:
      post(NotificationName::blackListWebsiteState, true);
      break;
    case PendingPinAction::none:
    case PendingPinAction::uninstallApp:
    case PendingPinAction::protectionOff:
    case PendingPinAction::signOut:
      break;
  }
  // The action waits no more: a later right PIN carries out nothing it did not ask for.
  pendingPinAction = PendingPinAction::none;
  pinTF->clear();
  endOwnSheet();
}

void VerifyPin::retrive(QObject*) {
  // Set before the request, because the retrieval page reads it when its window loads and then
  // hides Back.
  isFromVerifyPinOnStart = false;
  QPointer<VerifyPin> self(this);
  CommonWS::shared().retrievePin(
      [self](std::optional<BaseModel<RetrievePinModel>> reply, bool success) {
        if (self) self->handleRetrieveResponse(reply, success);
      });
}


void VerifyPin::endOwnSheet() {
  // A sheet whose window was not loaded has nothing to end, and window() is not asked for in that
  // case.
  if (!isWindowLoaded()) return;
  if (mainWindow) mainWindow->endSheet(window());
  // The gate may have been begun on another window than the one recorded when it was made.
  pin_sheets::endSheet(window());
}

void VerifyPin::closeGate() { close(); }
