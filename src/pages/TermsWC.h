#pragma once

#include "platform/WebView.h"
#include "platform/WindowController.h"

#include <QPointer>
#include <QRect>
#include <QUrl>

// The web site's terms of use in a window of its own, sized after the main screen.
class TermsWC : public platform::WindowController {
  Q_OBJECT

 public:
  explicit TermsWC(const QString& windowNibName);

  QPointer<platform::WebView> webView;
  // The terms page of the web site, set when the controller is made.
  QUrl termsUrl;

  // The window's frame on a main screen of that frame: 800 points narrower and 400 lower than
  // the screen, centred on it. A screen too small for that keeps the window's own size,
  // centred and no larger than the screen.
  static QRect frameForScreen(const QRect& screenFrame, const QSize& ownSize);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
