#pragma once

#include "platform/Storyboard.h"
#include "platform/ViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

class AppDelegate;

// A terms screen: a title, a body text and a Continue button that shows the home screen in the
// main window.
class TermsAndConditions : public platform::ViewController {
  Q_OBJECT

 public:
  explicit TermsAndConditions(QString nibName = QStringLiteral("TermsAndConditions"));

  QPointer<AppDelegate> appDel;
  std::shared_ptr<platform::Storyboard> initialStoryBoard;
  QPointer<QLabel> lblTerms;
  QPointer<QPushButton> btnContinue;
  QPointer<QLabel> lorem;

  void applyLocalizedTexts();
  void continueAction(QObject* sender);

 protected:
  void loadView() override;
  void viewDidLoad() override;
};
