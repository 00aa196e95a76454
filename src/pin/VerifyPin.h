#pragma once

#include "pin/PinEntrySheet.h"
#include "pin/PinModels.h"
#include "service/BaseModel.h"

#include <QPointer>
#include <memory>
#include <optional>

class BlockAppsViewController;
class BlackListWebsitesViewController;
class SidebarViewController;
struct UnblockWebsiteModel;

// The PIN check sheet: asks for the PIN before a protected action and carries the action named
// by pendingPinAction out once the service accepted it.
class VerifyPin : public PinEntrySheet {
  Q_OBJECT

 public:
  explicit VerifyPin(const QString& windowNibName);
  ~VerifyPin() override;

  // Set by the application block-list screen when its view loads (a strong reference).
  std::shared_ptr<BlockAppsViewController> blockAppsViewController;
  // Set by the website block-list screen when its view loads.
  std::weak_ptr<BlackListWebsitesViewController> blackListWebsitesViewController;
  // Set by the sidebar whose sign-out waits for this check.
  std::weak_ptr<SidebarViewController> sidebarViewController;

  QPointer<QPushButton> btnRetrieveMyPinCode;

  void verify(QObject* sender) override;
  void cancel(QObject* sender) override;
  void retrive(QObject* sender);
  void retrieveTapped(QObject* sender) override { retrive(sender); }

  void handleVerifyResponse(const std::optional<BaseModel<CheckPinModel>>& reply, bool success);

 protected:
  void windowDidLoad() override;

 private:
  void uninstallApp();
  void protectionOff();
  void disablePin();
  void unblockApp();
  void unblockWebsite();
  void signOut();
  void endOwnSheet();
  void closeGate();
};
