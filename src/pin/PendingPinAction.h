#pragma once

// The protected action that waits for the PIN check.
enum class PendingPinAction {
  none,
  uninstallApp,
  protectionOff,
  disablePin,
  unblockApp,
  unblockWebsite,
  signOut
};

// The one process-wide pending action.
inline PendingPinAction pendingPinAction = PendingPinAction::none;
