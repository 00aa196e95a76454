#pragma once

#include "blocking/ApplicationDetail.h"
#include "platform/NotificationCenter.h"
#include "platform/ViewController.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QVector>
#include <memory>

class AppDelegate;
class BlackListWebsitesViewController;
class BlockAppsViewController;
class FAQWC;
class PinProtectionOff;
class PinProtectionWC;
class ProtectionViewController;
class SettingsViewController;
class VerifyPin;
namespace platform {
class Workspace;
}

// The highlight box behind a sidebar option.
class SidebarOptionBox : public QFrame {
  Q_OBJECT

 public:
  explicit SidebarOptionBox(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The button laid over a sidebar option: it takes the click and draws nothing of its own.
class SidebarOptionButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {}
};

// The image of a sidebar option, shown from the bundle's named images.
class SidebarImageView : public QLabel {
  Q_OBJECT

 public:
  explicit SidebarImageView(QWidget* parent = nullptr);
  const QString& imageName() const { return imageName_; }
  void setImageName(const QString& name);

 private:
  QString imageName_;
};

// The home screen's sidebar: the options (protection, application block list, website block
// list, settings, FAQ, sign-out) with one highlighted, the content pane they fill, the PIN
// protection switch kept in step with "pin_protection_off", and the list of installed
// applications that the application block-list screen shows.
class SidebarViewController : public platform::ViewController {
  Q_OBJECT

 public:
  SidebarViewController();
  ~SidebarViewController() override;

  // The PIN protection switch (the outlet "switch").
  QPointer<QCheckBox> switch_;
  QPointer<QWidget> backViewOfSideBarButtons;
  QPointer<QWidget> topViewInSideBar;
  QPointer<SidebarOptionBox> firstOptionBox;
  QPointer<SidebarImageView> firstOptionImgView;
  QPointer<QLabel> firstOptionLbl;
  QPointer<QLabel> lblPinProtection;
  QPointer<QLabel> lblAppBlockList;
  QPointer<QLabel> lblWebsiteBlockList;
  QPointer<QLabel> lblWebsiteOrCategoryBlocking;
  QPointer<QLabel> lblSetting;
  QPointer<QLabel> lblFAQ;
  QPointer<QLabel> lblLogout;
  // The extra view that holds option 7, and its height.
  QPointer<QWidget> extraView;
  int extraViewHeightCons = 40;
  QPointer<AppDelegate> appDelegate;
  QPointer<SidebarOptionBox> previousSelectedBox;
  QPointer<SidebarImageView> previousSelectedImageView;
  int previouslySelectedBtnTag = 0;
  QPointer<QLabel> previouslySelectedLabel;
  const QStringList arrSelectedImages = {QStringLiteral("shieldSelected"),
                                         QStringLiteral("appBlockListSelected"),
                                         QStringLiteral("websiteBlockListSelected"),
                                         QStringLiteral("settingsSelected"),
                                         QStringLiteral("faq"),
                                         QStringLiteral("logout")};
  const QStringList arrImages = {QStringLiteral("shield"),
                                 QStringLiteral("appBlockList"),
                                 QStringLiteral("websiteBlockList"),
                                 QStringLiteral("settings"),
                                 QStringLiteral("faq"),
                                 QStringLiteral("logout")};
  std::shared_ptr<FAQWC> wc;
  std::shared_ptr<PinProtectionOff> window;
  std::shared_ptr<PinProtectionWC> windowController;
  std::shared_ptr<ProtectionViewController> protectionVC;
  std::shared_ptr<BlockAppsViewController> blockAppsVC;
  std::shared_ptr<BlackListWebsitesViewController> blackListWebsiteVC;
  std::shared_ptr<SettingsViewController> settingsVC;
  // Working data of the installed-application listing.
  std::unique_ptr<platform::Workspace> shared;
  QStringList titles;
  QStringList bundles;
  QList<QUrl> urlss;
  QVector<ApplicationDetail> wholeData;
  const QString getApplicationCommand;

  // The action of every option button: moves the highlight and acts on the button's tag.
  void selectOption(QAbstractButton* button);
  // Puts the view controller into the split view's content pane.
  void showContent(const std::shared_ptr<platform::ViewController>& viewController);
  // The PIN switch's action.
  void pinSwitchChanged(QAbstractButton* pinSwitch);
  // "pin_protection_off": sets the switch and "isPinEnable" from the notification's object.
  void pinStateChanged(const platform::Notification& notification);
  void applyLocalizedTexts();
  void signOutCompleted(bool status);
  // Sends the sign-out request; its reply goes to signOutCompleted.
  void sendSignOutRequest();
  // The PIN check that a sign-out waits for while a PIN is set; made on first use.
  std::shared_ptr<VerifyPin> signOutGate;
  // Lists the installed applications into wholeData.
  void getApplications();

  // The option button with this tag (1 to 7); nothing for another tag.
  QAbstractButton* optionButton(int tag) const;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;

 private:
  QWidget* makeOption(QWidget* parent, int tag, const QString& name, QLabel** label);
  void openFAQ();
  void confirmSignOut();
  QVector<QAbstractButton*> optionButtons_;
};
