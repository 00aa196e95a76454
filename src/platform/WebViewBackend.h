#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

// The seam between the web view (platform/WebView.h) and the web engine module that it loads on
// first use (platform/webengine/). Header only: the module is a separate shared object and
// calls nothing of the program; everything passes through these virtual functions.

namespace platform {

// What the engine tells the web view that shows its page.
struct WebViewEvents {
  std::function<void()> loadStarted;
  std::function<void(bool success)> loadFinished;
  std::function<void(const QString& name, const QVariant& body)> scriptMessage;
};

// One page of the engine, shown in a widget.
class WebViewBackend {
 public:
  virtual ~WebViewBackend() = default;

  virtual QWidget* widget() = 0;
  // Runs in every later document: at its end (else at its creation), in every frame or only in
  // the main frame.
  virtual void addUserScript(const QString& source, bool atDocumentEnd, bool mainFrameOnly) = 0;
  // The names under window.webkit.messageHandlers in later documents.
  virtual void setScriptMessageHandlerNames(const QStringList& names) = 0;
  // Loads the address. Local addresses (file:, qrc:) the page may read: none but readAccess (a
  // file, or a folder when it ends with "/"); an empty readAccess allows none.
  virtual void load(const QUrl& url, const QUrl& readAccess) = 0;
  virtual void stop() = 0;
  virtual QUrl url() const = 0;
  virtual void runJavaScript(const QString& source,
                             std::function<void(const QVariant&)> completion) = 0;
};

// The module's entry: makes pages.
class WebEngineModule {
 public:
  virtual ~WebEngineModule() = default;
  virtual std::unique_ptr<WebViewBackend> createWebView(QWidget* parent, WebViewEvents events) = 0;
};

}  // namespace platform

#define TrevlinWebEngineModule_iid "org.trevlin.WebEngineModule/1.0"
Q_DECLARE_INTERFACE(platform::WebEngineModule, TrevlinWebEngineModule_iid)
