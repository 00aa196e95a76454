#pragma once

#include "platform/WindowController.h"

#include <QPointer>
#include <QPushButton>
#include <memory>

class AppDelegate;
class LiveChat;
class VerifyPinOnStart;

// Whether the last PIN retrieval was asked from the PIN sheet at start; a retrieval page reads
// it when its window loads, to decide whether it offers Back.
extern bool isFromVerifyPinOnStart;

// The page shown once the service has agreed to mail the PIN: it offers the live chat and, after
// a retrieval from the PIN sheet at start, a way back to a PIN sheet.
class RetrivePinPage : public platform::WindowController {
  Q_OBJECT

 public:
  explicit RetrivePinPage(const QString& windowNibName);
  ~RetrivePinPage() override;

  QPointer<AppDelegate> appDel;
  std::shared_ptr<LiveChat> liveChatWC;
  QPointer<QPushButton> btnBack;
  QPointer<QPushButton> btnLiveChat;

  void liveChat(QObject* sender);
  void tappedBack(QObject* sender);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
