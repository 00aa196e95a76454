#pragma once

#include "platform/NotificationCenter.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QUrl>
#include <memory>

class AppDelegate;
class EditAccountWindowController;

// The settings screen: the account box (e-mail and Edit) or the about box, chosen with a
// segmented control; the interface language; and the FAQ page in that language. The only writer
// of the language choice and the only poster of "UpdateChooseLanguage".
class SettingsViewController : public platform::ViewController {
  Q_OBJECT

 public:
  explicit SettingsViewController(QString nibName = QStringLiteral("SettingsViewController"));
  ~SettingsViewController() override;

  QPointer<QFrame> emailBox;
  QPointer<QFrame> aboutUsBox;
  QPointer<QTabBar> segmentedControl;
  QPointer<QLineEdit> emailTF;
  QPointer<QLabel> lblSetting;
  QPointer<QLabel> lblEmail;
  QPointer<QPushButton> btnEdit;
  QPointer<QLabel> lblAboutTrevlin;
  QPointer<QLabel> lblChangeLanguage;
  QPointer<QComboBox> popUpLanguage;
  QPointer<platform::WebView> webView;
  // The FAQ page last loaded; empty until one is.
  QUrl webURL;
  QPointer<AppDelegate> appDel;
  std::shared_ptr<EditAccountWindowController> editAccountSheet;

  void loadFAQPage();
  // Sets the texts on a later turn of the main queue.
  void refreshTexts();
  void applyLocalizedTexts();
  void updateLocalizationWithNotification(const platform::Notification& notification);
  // The language menu's English and French items.
  void action1(QObject* sender);
  void action2(QObject* sender);
  void segmentChanged(QObject* sender);
  void btnEditTapped(QObject* sender);

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void changeLanguage(const QString& logText, const QString& code, int index);
};
