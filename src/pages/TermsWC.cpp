/*
 * Builds a window around one web view, sizes and centres it on the main screen, then loads the
 * terms page; loadWindow must run before windowDidLoad, which uses the window and view it made.
 */
#include "pages/TermsWC.h"

#include "pages/WebPageWindow.h"

#include <QGuiApplication>
#include <QScreen>

TermsWC::TermsWC(const QString& windowNibName)
    : platform::WindowController(windowNibName),
      termsUrl(webSitePageURL(QStringLiteral("/conditions-dutilisation/"))) {}

void TermsWC::loadWindow() {
  // A raw pointer takes the view, since a QPointer member cannot be passed as a WebView**.
  platform::WebView* view = nullptr;
  setWindow(makeWebPageWindow(QSize(640, 500), &view));
  webView = view;
}

QRect TermsWC::frameForScreen(const QRect& screenFrame, const QSize& ownSize) {
  QSize size(screenFrame.width() - 800, screenFrame.height() - 400);
  // A 1440 by 900 screen at (0, 0) gives 640 by 500 at (400, 200); at 800 wide or less the first
  // size is unusable and ownSize steps in.
  if (size.width() <= 0 || size.height() <= 0) size = ownSize.boundedTo(screenFrame.size());
  // Placed at (200, 200), then centred: the origin gives way, the size stays.
  QRect frame(QPoint(200, 200), size);
  frame.moveTopLeft(screenFrame.topLeft() + QPoint((screenFrame.width() - size.width()) / 2,
                                                   (screenFrame.height() - size.height()) / 2));
  return frame;
}

void TermsWC::windowDidLoad() {
  platform::Window* w = window();
  w->setTitle(QStringLiteral("TREVLIN"));
  // Without a main screen the window keeps its own size and place.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    w->setGeometry(frameForScreen(screen->geometry(), w->size()));
  }
  if (webView && termsUrl.isValid() && !termsUrl.isEmpty()) webView->load({termsUrl, 60});
}
