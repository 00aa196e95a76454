#pragma once

#include "platform/WindowController.h"

#include <QPointer>
#include <memory>

class BlockAppsViewController;
class BlackListWebsitesViewController;

// The PIN check sheet: asks for the PIN before a protected action and carries the action named
// by pendingPinAction out once the service accepted it.
class VerifyPin : public platform::WindowController {
  Q_OBJECT

 public:
  explicit VerifyPin(const QString& windowNibName);
  ~VerifyPin() override;

  // Set by the application block-list screen when its view loads (a strong reference).
  std::shared_ptr<BlockAppsViewController> blockAppsViewController;
  // Set by the website block-list screen when its view loads.
  std::weak_ptr<BlackListWebsitesViewController> blackListWebsitesViewController;
};
