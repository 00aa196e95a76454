#pragma once

#include "platform/WindowController.h"

#include <QObject>
#include <QPointer>

class AppDelegate;

// The holders of the sheets the presenter shows: each keeps its sheet's window controller from
// its presentation until closeSheet empties it.
extern platform::WindowControllerPtr verifyPinOnStartSheet;
extern platform::WindowControllerPtr logInSheet;
extern platform::WindowControllerPtr passwordSheet;
extern platform::WindowControllerPtr signupSheet;
extern platform::WindowControllerPtr resetPasswordSheet;

// The sheet presenter: shows the PIN sheet at start and the account sheets on the main window.
class CommmonFunction : public QObject {
  Q_OBJECT

 public:
  static CommmonFunction& shared();

  QPointer<AppDelegate> appDel;

  // Each schedules its presentation on the main queue and returns at once. The PIN sheet at
  // start is scheduled only while none is held; a sign-in sheet is presented only while none
  // is held on the main window, so that repeated routings show one.
  void showVerifyPinOnStart();
  void showLogInWindow();
  void showSignupWindow();
  void showPasswordWindow();
  void showResetPasswordWindow();

  // Ends the held sheet on the main window, closes its controller and empties the holder.
  void closeSheet(platform::WindowControllerPtr& holder);
  // After a successful sign-in: closes every account sheet held (sign-in, sign-up, password,
  // password reset) and `own`, the sheet of the screen that signed in, held or not. A sheet
  // shown again while the sign-in's reply was on its way (after a Cancel) goes with them.
  void closeAccountSheets(platform::Window* own);
  // Ends the sheet attached to the main window; a held one is closed and its holder emptied.
  void endAttachedSheet();

 private:
  CommmonFunction();
  void present(platform::WindowControllerPtr& holder, platform::WindowControllerPtr controller);
  void presentVerifyPinOnStart();
  void presentLogInWindow();
  void presentSignupWindow();
  void presentPasswordWindow();
  void presentResetPasswordWindow();
  void presentFromStoryboard(platform::WindowControllerPtr& holder, const QString& identifier);
  // Whether the holder's sheet is on the main window (attached or waiting there).
  bool isShown(const platform::WindowControllerPtr& holder) const;
  static bool holds(const platform::WindowControllerPtr& holder, const platform::Window* sheet);
};
