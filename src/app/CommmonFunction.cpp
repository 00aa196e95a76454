/*
 * Puts the PIN and account sheets on the main window and takes them down again. A show call queues
 * a present step on the main queue, which stores the new controller in its global holder and
 * begins its window as a sheet. The holder is both owner and record of what is up, so closing goes
 * through closeSheet, which empties it.
 */
#include "app/CommmonFunction.h"

#include "app/AppDelegate.h"
#include "pin/VerifyPinOnStart.h"
#include "platform/MainQueue.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"

#include <algorithm>
#include <initializer_list>

platform::WindowControllerPtr verifyPinOnStartSheet;
platform::WindowControllerPtr logInSheet;
platform::WindowControllerPtr passwordSheet;
platform::WindowControllerPtr signupSheet;
platform::WindowControllerPtr resetPasswordSheet;

CommmonFunction::CommmonFunction() : appDel(sharedAppDelegate()) {}

CommmonFunction& CommmonFunction::shared() {
  // Allocated once and never deleted, so the raw this captured by the queued presentations stays
  // valid.
  static CommmonFunction* presenter = new CommmonFunction;
  return *presenter;
}

void CommmonFunction::showVerifyPinOnStart() {
  // The holder stays set until closeSheet empties it, so a PIN sheet ended by other means would
  // keep this from showing another.
  if (verifyPinOnStartSheet) return;
  platform::MainQueue::async([this] { presentVerifyPinOnStart(); });
}

void CommmonFunction::showLogInWindow() {
  platform::MainQueue::async([this] { presentLogInWindow(); });
}

void CommmonFunction::showSignupWindow() {
  platform::MainQueue::async([this] { presentSignupWindow(); });
}

void CommmonFunction::showPasswordWindow() {
  platform::MainQueue::async([this] { presentPasswordWindow(); });
}

void CommmonFunction::showResetPasswordWindow() {
  platform::MainQueue::async([this] { presentResetPasswordWindow(); });
}

void CommmonFunction::present(platform::WindowControllerPtr& holder,
                              platform::WindowControllerPtr controller) {
  // Stored before the sheet begins, so the controller outlives this call. A null controller still
  // empties the holder, releasing what it held.
  holder = std::move(controller);
  if (!holder) return;
  platform::Window* sheet = holder->window();
  if (sheet && appDel && appDel->mainWindow) appDel->mainWindow->beginSheet(sheet, [](int) {});
}

void CommmonFunction::presentVerifyPinOnStart() {
  present(verifyPinOnStartSheet, std::make_shared<VerifyPinOnStart>(QStringLiteral("VerifyPinOnStart")));
}

void CommmonFunction::presentFromStoryboard(platform::WindowControllerPtr& holder,
                                            const QString& identifier) {
  auto storyboard = platform::Storyboard::named(QStringLiteral("Main"));
  if (!storyboard) return;
  present(holder, storyboard->instantiate<platform::WindowController>(identifier));
}

void CommmonFunction::presentLogInWindow() {
  // Tested on the queue rather than at the call: of two requests queued together, the second finds
  // the first one's sheet and stops. A held sheet that is no longer on the main window is
  // replaced.
  if (isShown(logInSheet)) return;
  presentFromStoryboard(logInSheet, QStringLiteral("LogInWindowController"));
}

bool CommmonFunction::isShown(const platform::WindowControllerPtr& holder) const {
  // The window is read only once it is known to be loaded.
  return holder && holder->isWindowLoaded() && appDel && appDel->mainWindow &&
         holder->window()->sheetParent() == appDel->mainWindow;
}

void CommmonFunction::presentSignupWindow() {
  presentFromStoryboard(signupSheet, QStringLiteral("SignupWindowController"));
}

void CommmonFunction::presentPasswordWindow() {
  presentFromStoryboard(passwordSheet, QStringLiteral("PasswordWindowController"));
}

void CommmonFunction::presentResetPasswordWindow() {
  presentFromStoryboard(resetPasswordSheet, QStringLiteral("ResetPasswordWindowController"));
}

void CommmonFunction::closeSheet(platform::WindowControllerPtr& holder) {
  if (appDel && appDel->mainWindow && holder) {
    if (holder->isWindowLoaded()) {
      platform::Window* sheet = holder->window();
      // The sheet is ended and hidden while its controller still exists; the controller is closed
      // next and the holder emptied last. An empty holder passes through unharmed, so callers need
      // not test for one.
      appDel->mainWindow->endSheet(sheet);
      sheet->orderOut();
    }
    holder->close();
  }
  holder.reset();
}

bool CommmonFunction::holds(const platform::WindowControllerPtr& holder,
                            const platform::Window* sheet) {
  return holder && holder->isWindowLoaded() && holder->window() == sheet;
}

void CommmonFunction::closeAccountSheets(platform::Window* own) {
  const std::initializer_list<platform::WindowControllerPtr*> holders = {
      &logInSheet, &passwordSheet, &signupSheet, &resetPasswordSheet};
  // The screen's own sheet, when a Cancel took it out of its holder while the reply was on its
  // way: ended wherever it still is.
  if (own && std::none_of(holders.begin(), holders.end(),
                          [own](auto* holder) { return holds(*holder, own); })) {
    if (platform::Window* parent = own->sheetParent()) parent->endSheet(own);
    own->orderOut();
  }
  for (platform::WindowControllerPtr* holder : holders) closeSheet(*holder);
}

void CommmonFunction::endAttachedSheet() {
  if (!appDel || !appDel->mainWindow) return;
  platform::Window* sheet = appDel->mainWindow->attachedSheet();
  if (!sheet) return;
  for (platform::WindowControllerPtr* holder :
       {&verifyPinOnStartSheet, &logInSheet, &passwordSheet, &signupSheet, &resetPasswordSheet}) {
    if (holds(*holder, sheet)) {
      closeSheet(*holder);
      // The sheet may have gone with its controller, so it must not be touched after closeSheet.
      return;
    }
  }
  // No holder owns this sheet, so it is only ended and the holders keep their contents.
  appDel->mainWindow->endSheet(sheet);
}
