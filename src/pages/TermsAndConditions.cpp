/*
 * Shows the terms in the main window and, on Continue, replaces them with the storyboard's
 * "SplitViewController". loadView makes the widgets without texts; viewDidLoad fills them and sets
 * the main window's size for this screen.
 */
#include "pages/TermsAndConditions.h"

#include "app/AppDelegate.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"

#include <QVBoxLayout>

TermsAndConditions::TermsAndConditions(QString nibName)
    : platform::ViewController(std::move(nibName)),
      appDel(sharedAppDelegate()),
      initialStoryBoard(platform::Storyboard::named(QStringLiteral("Main"))) {}

void TermsAndConditions::loadView() {
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(40, 32, 40, 32);
  lblTerms = new QLabel(view);
  lblTerms->setObjectName(QStringLiteral("lblTerms"));
  QFont title = lblTerms->font();
  title.setPointSizeF(20);
  title.setWeight(QFont::DemiBold);
  lblTerms->setFont(title);
  lorem = new QLabel(view);
  lorem->setObjectName(QStringLiteral("lorem"));
  lorem->setWordWrap(true);
  lorem->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  btnContinue = new QPushButton(view);
  btnContinue->setObjectName(QStringLiteral("btnContinue"));
  layout->addWidget(lblTerms);
  // The stretch gives the body text all the spare height, which keeps the button at the bottom.
  layout->addWidget(lorem, 1);
  layout->addWidget(btnContinue, 0, Qt::AlignRight);
  connect(btnContinue, &QPushButton::clicked, this, [this] { continueAction(btnContinue); });
  setView(view);
}

void TermsAndConditions::viewDidLoad() {
  applyLocalizedTexts();
  if (appDel && appDel->mainWindow) appDel->mainWindow->setFixedContentSize(QSize(795, 590));
}

// Called once, as the view loads; this class does not follow later language changes.
void TermsAndConditions::applyLocalizedTexts() {
  lblTerms->setText(localized(QStringLiteral("Terms & Condition")));
  btnContinue->setText(localized(QStringLiteral("Continue")));
  lorem->setText(loremIpsumText());
}

void TermsAndConditions::continueAction(QObject*) {
  if (!initialStoryBoard) return;
  auto home = initialStoryBoard->instantiate<platform::ViewController>(
      QStringLiteral("SplitViewController"));
  // Everything is checked before the window is touched, so a failure leaves the terms screen as it
  // was.
  if (!appDel || !appDel->mainWindow || !home) return;
  // With this local pointer, the calls after setContentViewController, which replaces this screen,
  // need no member of this controller.
  platform::Window* window = appDel->mainWindow;
  window->setFixedContentSize(QSize(800, 500));
  window->setContentViewController(std::move(home));
  window->setTitleVisibility(platform::Window::TitleVisibility::hidden);
  window->setTitlebarAppearsTransparent(true);
}
