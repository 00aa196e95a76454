#pragma once

#include "account/AccountModels.h"
#include "platform/NotificationCenter.h"
#include "platform/WindowController.h"
#include "service/BaseModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>

class AppDelegate;

// The account editing sheet: the user's name, device name and e-mail address from the
// preferences, and a new password with its confirmation. Shown on the main window by the
// settings screen; Cancel ends it there, Update sends the new name, device name and password.
class EditAccountWindowController : public platform::WindowController {
  Q_OBJECT

 public:
  explicit EditAccountWindowController(
      const QString& windowNibName = QStringLiteral("EditAccountWindowController"));

  QPointer<QLineEdit> tfUserName;
  QPointer<QLineEdit> tfDeviceName;
  QPointer<QLineEdit> tfEmail;
  QPointer<QLineEdit> tfPassword;
  QPointer<QLineEdit> tfConfirmPassword;
  QPointer<QLabel> lblEditAccount;
  QPointer<QLabel> lblEditDetailAnd;
  QPointer<QPushButton> btnCancel;
  QPointer<QPushButton> btnUpdate;
  QPointer<AppDelegate> appDel;

  void updateLocalizationWithNotification(const platform::Notification& notification);
  void btnCancelTapped(QObject* sender);
  void update(QObject* sender);
  void applyLocalizedTexts();
  void updateCompleted(const std::optional<BaseModel<UpdateProfile>>& reply, bool decoded);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
