/*
 * Shows a message that the PIN will arrive by e-mail, with a button to the live chat and, after a
 * retrieval at start, one back to the PIN sheet. The global isFromVerifyPinOnStart must be set
 * before the window loads, since windowDidLoad reads it to set up the way back. tappedBack ends
 * this page's sheet first and then has the shared presenter show the start sheet again.
 */
#include "pin/RetrivePinPage.h"

#include "app/AppDelegate.h"
#include "app/CommmonFunction.h"
#include "common/Localization.h"
#include "pages/LiveChat.h"
#include "pin/PinSheets.h"
#include "pin/VerifyPinOnStart.h"
#include "platform/Window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// One value for the whole program, not one per page; VerifyPin::retrive sets it to false before it
// sends its request.
bool isFromVerifyPinOnStart = false;

RetrivePinPage::RetrivePinPage(const QString& windowNibName)
    : platform::WindowController(windowNibName),
      liveChatWC(std::make_shared<LiveChat>(QStringLiteral("LiveChat"))) {}

RetrivePinPage::~RetrivePinPage() = default;

// The texts are looked up once, while the window is built, so a later language change does not
// reach a loaded page.
void RetrivePinPage::loadWindow() {
  auto* window = new platform::Window;
  window->setTitle(QStringLiteral("TREVLIN"));
  window->resize(440, 240);
  auto* content = new QWidget(window);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(28, 24, 28, 20);
  layout->setSpacing(12);

  auto* title = new QLabel(localized(QStringLiteral("Retrieve Pin")), content);
  title->setObjectName(QStringLiteral("lblRetrievePin"));
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSizeF(18);
  font.setWeight(QFont::DemiBold);
  title->setFont(font);
  auto* message = new QLabel(
      localized(QStringLiteral("Your pin code will be sent to your e-mail once the waiting time "
                               "is over. For help now, talk to us on the live chat.")),
      content);
  message->setObjectName(QStringLiteral("lblRetrieveMessage"));
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignCenter);
  btnLiveChat = new QPushButton(localized(QStringLiteral("Live Chat")), content);
  btnLiveChat->setObjectName(QStringLiteral("btnLiveChat"));
  btnBack = new QPushButton(localized(QStringLiteral("Back")), content);
  btnBack->setObjectName(QStringLiteral("btnBack"));

  layout->addWidget(title);
  layout->addWidget(message);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnBack);
  buttons->addStretch();
  buttons->addWidget(btnLiveChat);
  layout->addLayout(buttons);
  window->layout()->addWidget(content);

  connect(btnLiveChat, &QPushButton::clicked, this, [this] { liveChat(btnLiveChat); });
  connect(btnBack, &QPushButton::clicked, this, [this] { tappedBack(btnBack); });
  setWindow(window);
}

void RetrivePinPage::windowDidLoad() {
  // The button is hidden rather than left out, so btnBack exists in either case.
  btnBack->setHidden(!isFromVerifyPinOnStart);
  appDel = sharedAppDelegate();
  // Over the launch screen the page is a sheet with Back, which its frame's close button does.
  if (isFromVerifyPinOnStart)
    window()->closeButtonAction = [self = QPointer<RetrivePinPage>(this)] {
      if (self) self->tappedBack(self->btnBack);
    };
}

// Does nothing when the chat controller yields no window.
void RetrivePinPage::liveChat(QObject* sender) {
  if (liveChatWC && liveChatWC->window()) liveChatWC->showWindow(sender);
}

void RetrivePinPage::tappedBack(QObject*) {
  // Without an app delegate or a main window the page stays open, because there is nothing to end
  // its sheet on.
  if (!appDel) return;
  platform::Window* main = appDel->mainWindow;
  if (!main) return;
  main->endSheet(window());
  // The PIN sheet at start comes back through the presenter, which holds it.
  CommmonFunction::shared().showVerifyPinOnStart();
}
