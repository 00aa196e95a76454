#pragma once

#include "platform/WebView.h"
#include "platform/WindowController.h"

#include <QPointer>
#include <QUrl>

// The web site's privacy policy in a window of its own.
class PrivacyWC : public platform::WindowController {
  Q_OBJECT

 public:
  explicit PrivacyWC(const QString& windowNibName);

  QPointer<platform::WebView> webView;
  // The privacy page of the web site, set when the controller is made.
  QUrl privacyUrl;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
