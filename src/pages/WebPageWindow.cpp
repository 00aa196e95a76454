#include "pages/WebPageWindow.h"

#include "common/Configuration.h"

#include <QLayout>

platform::Window* makeWebPageWindow(const QSize& size, platform::WebView** webView) {
  auto* window = new platform::Window;
  window->resize(size);
  auto* view = new platform::WebView(window);
  view->setObjectName(QStringLiteral("webView"));
  window->layout()->addWidget(view);
  if (webView) *webView = view;
  return window;
}

QUrl webSitePageURL(const QString& path) {
  QString site = Configuration::shared().webSiteURL;
  // The setting is the site's address without a path; a trailing "/" would double the one that
  // begins the path.
  while (site.endsWith(u'/') && path.startsWith(u'/')) site.chop(1);
  return QUrl(site + path, QUrl::StrictMode);
}
