#pragma once

#include "platform/WebView.h"
#include "platform/WindowController.h"

#include <QLineEdit>
#include <QPointer>
#include <QUrl>
#include <QWidget>

// When true, the next FAQWC whose window loads shows the local block page instead of the live
// chat page. Set by the application blocker before it shows its block-page window, cleared by
// the sidebar before it opens the FAQ window.
extern bool showBlockPage;

// The help window: the live chat page, or the local block page after a blocked application
// was quit. The page is chosen once, when the window loads.
class FAQWC : public platform::WindowController {
  Q_OBJECT

 public:
  explicit FAQWC(const QString& windowNibName);

  QPointer<QLineEdit> search;
  QPointer<platform::WebView> webView;
  // The page loaded; empty until the window loads.
  QUrl faqPageURL;

  // The search field's action: prints its text. The page is not searched.
  void searchAction(QObject* sender);
  // A new shade for the search field, sized on the field's current frame.
  QWidget* searchFieldLayer() const;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
