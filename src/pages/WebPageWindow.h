#pragma once

#include "platform/WebView.h"
#include "platform/Window.h"

#include <QSize>
#include <QString>
#include <QUrl>

// A window whose content is one web view, named "webView" as the windows' outlet is.
platform::Window* makeWebPageWindow(const QSize& size, platform::WebView** webView);

// The address of a page of the product's web site: the site's address (a setting) followed by
// the path.
QUrl webSitePageURL(const QString& path);
