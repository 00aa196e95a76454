/*
 * Opens the privacy page in a window centred on the primary screen; the address is fixed at
 * construction and loaded once the window exists.
 */
#include "pages/PrivacyWC.h"

#include "pages/WebPageWindow.h"

#include <QGuiApplication>
#include <QScreen>

PrivacyWC::PrivacyWC(const QString& windowNibName)
    : platform::WindowController(windowNibName),
      privacyUrl(webSitePageURL(QStringLiteral("/politique-de-confidentialite/"))) {}

void PrivacyWC::loadWindow() {
  platform::WebView* view = nullptr;
  setWindow(makeWebPageWindow(QSize(720, 560), &view));
  webView = view;
}

void PrivacyWC::windowDidLoad() {
  platform::Window* w = window();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = w->geometry();
    // On an available area of 1440 x 900 at the origin, a 720 x 560 window lands at (360, 170).
    frame.moveCenter(screen->availableGeometry().center());
    w->move(frame.topLeft());
  }
  w->setTitle(QStringLiteral("TREVLIN"));
  if (webView && privacyUrl.isValid() && !privacyUrl.isEmpty()) webView->load({privacyUrl, 60});
}
