#pragma once

#include "platform/LayoutConstraint.h"
#include "platform/NotificationCenter.h"
#include "platform/ViewController.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

class AppDelegate;
class LiveChat;
class PinProtectionWC;
class VerifyPin;

// The protection screen, the home screen's first content: shows whether the filtering DNS is
// on, switches it with one button, opens the PIN set-up sheet, brings the live chat window
// forward and uninstalls the application. Turning protection off and uninstalling wait for the
// PIN check while PIN protection is on ("isPinEnable"). The screen shows whether the filter is
// in place; the wish ("dnsLastStatus") changes only through its button and the uninstall, never
// by showing or leaving the screen.
class ProtectionViewController : public platform::ViewController {
  Q_OBJECT

 public:
  enum class Protection { on, off };

  ProtectionViewController();
  ~ProtectionViewController() override;

  QPointer<QLabel> OnOffLbl;
  QPointer<QLabel> BlockerLbl;
  QPointer<QLabel> OnOffimageView;
  QPointer<QPushButton> btnSetupPin;
  QPointer<QLabel> lblLive24;
  QPointer<QLabel> lblUninstall;
  QPointer<QPushButton> btnProtectionOnOff;
  QPointer<QFrame> boxSetupPin;
  QPointer<platform::LayoutConstraint> uninstallBoxWidthCons;
  QPointer<platform::LayoutConstraint> setupPinProtectionWidthCons;
  std::shared_ptr<::LiveChat> liveChatWC;
  QPointer<AppDelegate> appDel;
  Protection protection = Protection::off;
  const std::shared_ptr<PinProtectionWC> windowController;
  const std::shared_ptr<VerifyPin> verifyPinWC;

  // Actions.
  void OnOffCenter(QObject* sender);
  void toggleProtection();
  void SetupPinProtection(QObject* sender);
  void setupPinAfterSync();
  void LiveChat(QObject* sender);
  void UninstallApp(QObject* sender);
  void uninstallSignOutCompleted(bool status);

  // Observers of "pin_protection_off" and "DNS_State".
  virtual void buttonToggleWithNotification(const platform::Notification& notification);
  virtual void buttonDNSOnOffWithNotification(const platform::Notification& notification);
  virtual void updateProtectionUI();
  virtual void applyLocalizedTexts();
  void applyLanguageWidths();

  // The name of the picture the state image shows ("protectionOn" or "protectionOff").
  QString stateImageName() const { return stateImageName_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;

 private:
  void showAdminAlert(const QString& logLine);
  void sendUninstallSignOut();
  std::weak_ptr<ProtectionViewController> weakSelf();

  QString stateImageName_;
  bool observing_ = false;
};
