// The web engine module: Qt WebEngine pages for platform::WebView, with script message handlers
// over Qt WebChannel. Loaded by the first web view (see platform/WebView.cpp).

#include "platform/WebViewBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QQuickWindow>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtPlugin>

namespace {

// Every page's view, so that the pages still alive when the application object goes can be
// released before the engine shuts down.
QList<QPointer<QWebEngineView>>& liveViews() {
  static QList<QPointer<QWebEngineView>> views;
  return views;
}

void releaseLivePages() {
  const auto views = liveViews();
  liveViews().clear();
  for (const auto& view : views) {
    if (view) delete view->page();
  }
}

bool isLocal(const QUrl& url) { return url.isLocalFile() || url.scheme() == u"qrc"; }

// Lets a page read no local address but the one it was given (a file, or a folder ending in
// "/"). Pages from the network read none. Local files are compared by their canonical paths,
// so that a symbolic link inside the granted folder reads nothing outside it; a file that does
// not exist is refused.
class LocalReadAccess : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void setAllowed(const QUrl& allowed) {
    allowed_ = allowed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    allowedPath_.clear();
    if (allowed_.isLocalFile()) {
      const QString canonical = QFileInfo(allowed_.toLocalFile()).canonicalFilePath();
      if (!canonical.isEmpty())
        allowedPath_ = allowed_.path().endsWith(u'/') ? canonical + u'/' : canonical;
    }
  }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (!isLocal(url)) return;
    if (!allows(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment))) info.block(true);
  }

 private:
  bool allows(const QUrl& url) const {
    if (allowed_.isEmpty() || url.scheme() != allowed_.scheme()) return false;
    if (url.isLocalFile()) {
      if (allowedPath_.isEmpty()) return false;
      const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
      if (path.isEmpty()) return false;
      if (allowedPath_.endsWith(u'/')) return path.startsWith(allowedPath_);
      return path == allowedPath_;
    }
    if (url.path().contains(u"/../")) return false;
    if (allowed_.path().endsWith(u'/')) return url.path().startsWith(allowed_.path());
    return url == allowed_;
  }

  QUrl allowed_;
  // The canonical path of a granted local file, or of a granted folder with a "/" at its end.
  QString allowedPath_;
};

// A message body as the page sent it: numbers as doubles, whole or not, at any depth.
QVariant bodyValue(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Double:
      return value.toDouble();
    case QJsonValue::Array: {
      QVariantList list;
      for (const QJsonValue& element : value.toArray()) list.append(bodyValue(element));
      return list;
    }
    case QJsonValue::Object: {
      QVariantMap map;
      const QJsonObject object = value.toObject();
      for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), bodyValue(*it));
      return map;
    }
    default:
      return value.toVariant();
  }
}

// The one object a page sees on its web channel: it carries postMessage calls to the view.
class ScriptMessageBridge : public QObject {
  Q_OBJECT

 public:
  explicit ScriptMessageBridge(std::function<void(const QString&, const QVariant&)> deliver)
      : deliver_(std::move(deliver)) {}

  Q_INVOKABLE void postMessage(const QString& name, const QJsonValue& body) {
    if (deliver_) deliver_(name, bodyValue(body));
  }

 private:
  std::function<void(const QString&, const QVariant&)> deliver_;
};

const QString& webChannelSource() {
  static const QString source = [] {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  return source;
}

// window.webkit.messageHandlers.<name>.postMessage(body) for each name, carried over the web
// channel. Messages posted before the channel is up wait for it. The channel's transport exists
// in the main frame only.
QString messageHandlerShim(const QStringList& names) {
  const QString list = QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
  return QStringLiteral(
             "(function () {\n"
             "  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;\n"
             "  var transport = qt.webChannelTransport;\n") +
         webChannelSource() +
         QStringLiteral(
             "\n"
             "  var bridge = null, waiting = [];\n"
             "  new QWebChannel(transport, function (channel) {\n"
             "    bridge = channel.objects.trevlinScriptMessages;\n"
             "    waiting.forEach(function (m) { bridge.postMessage(m[0], m[1]); });\n"
             "    waiting = null;\n"
             "  });\n"
             "  function send(name, body) {\n"
             "    if (body === undefined) body = null;\n"
             "    if (bridge) bridge.postMessage(name, body);\n"
             "    else waiting.push([name, body]);\n"
             "  }\n"
             "  var handlers = {};\n") +
         QStringLiteral("  ") + list +
         QStringLiteral(
             ".forEach(function (name) {\n"
             "    handlers[name] = Object.freeze({\n"
             "      postMessage: function (body) { send(name, body); }\n"
             "    });\n"
             "  });\n"
             "  Object.defineProperty(window, 'webkit', {\n"
             "    value: Object.freeze({ messageHandlers: Object.freeze(handlers) }),\n"
             "    writable: false, configurable: false\n"
             "  });\n"
             "})();\n");
}

const QString shimName = QStringLiteral("trevlin-message-handlers");

class EngineWebView final : public platform::WebViewBackend {
 public:
  EngineWebView(QWidget* parent, platform::WebViewEvents events)
      : events_(std::move(events)), view_(new QWebEngineView(parent)) {
    QWebEnginePage* page = view_->page();
    access_ = new LocalReadAccess(view_);
    page->setUrlRequestInterceptor(access_);
    QObject::connect(page, &QWebEnginePage::loadStarted, view_, [this] {
      if (events_.loadStarted) events_.loadStarted();
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, view_, [this](bool success) {
      if (events_.loadFinished) events_.loadFinished(success);
    });
    // Pages still alive when the application object goes (their windows were never closed)
    // are released before the engine shuts down: post routines run last added first, and the
    // engine added its own when the first page was made.
    static const bool releaseAdded = [] {
      qAddPostRoutine(releaseLivePages);
      return true;
    }();
    (void)releaseAdded;
    liveViews().removeAll(QPointer<QWebEngineView>());
    liveViews().append(view_);
  }

  ~EngineWebView() override { delete view_.data(); }

  QWidget* widget() override { return view_; }

  void addUserScript(const QString& source, bool atDocumentEnd, bool mainFrameOnly) override {
    if (!view_) return;
    QWebEngineScript script;
    script.setSourceCode(source);
    script.setInjectionPoint(atDocumentEnd ? QWebEngineScript::DocumentReady
                                           : QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(!mainFrameOnly);
    view_->page()->scripts().insert(script);
  }

  void setScriptMessageHandlerNames(const QStringList& names) override {
    if (!view_) return;
    QWebEnginePage* page = view_->page();
    if (!channel_) {
      channel_ = new QWebChannel(view_);
      auto* bridge = new ScriptMessageBridge([this](const QString& name, const QVariant& body) {
        if (events_.scriptMessage) events_.scriptMessage(name, body);
      });
      bridge->setParent(channel_);
      channel_->registerObject(QStringLiteral("trevlinScriptMessages"), bridge);
      page->setWebChannel(channel_, QWebEngineScript::MainWorld);
    }
    QWebEngineScriptCollection& scripts = page->scripts();
    for (const QWebEngineScript& old : scripts.find(shimName)) scripts.remove(old);
    QWebEngineScript shim;
    shim.setName(shimName);
    shim.setSourceCode(messageHandlerShim(names));
    shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
    shim.setWorldId(QWebEngineScript::MainWorld);
    shim.setRunsOnSubFrames(false);
    scripts.insert(shim);
  }

  void load(const QUrl& url, const QUrl& readAccess) override {
    if (!view_) return;
    access_->setAllowed(readAccess);
    view_->load(url);
  }

  void stop() override {
    if (view_) view_->stop();
  }

  QUrl url() const override {
    if (!view_) return {};
    const QUrl shown = view_->url();
    return shown.isEmpty() ? view_->page()->requestedUrl() : shown;
  }

  void runJavaScript(const QString& source,
                     std::function<void(const QVariant&)> completion) override {
    if (!view_) {
      if (completion) completion({});
      return;
    }
    view_->page()->runJavaScript(source, QWebEngineScript::MainWorld,
                                 [completion = std::move(completion)](const QVariant& result) {
                                   if (completion) completion(result);
                                 });
  }

 private:
  platform::WebViewEvents events_;
  QPointer<QWebEngineView> view_;
  LocalReadAccess* access_ = nullptr;
  QPointer<QWebChannel> channel_;
};

}  // namespace

class TrevlinWebEngineModule : public QObject, public platform::WebEngineModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TrevlinWebEngineModule_iid)
  Q_INTERFACES(platform::WebEngineModule)

 public:
  // Pages are drawn by Qt Quick's software renderer, into the backing store of the window that
  // shows them. Drawn with OpenGL, a page is a texture that only a window made for OpenGL can
  // show: Qt would destroy and make again (unmapped, mapped, and placed afresh by the window
  // manager) a window already on screen when its first page comes, and making every window for
  // OpenGL from the start would load OpenGL before any page is shown. The engine then composes
  // its frames in software too. Chosen before the engine or Qt Quick makes its first window.
  TrevlinWebEngineModule() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

  std::unique_ptr<platform::WebViewBackend> createWebView(QWidget* parent,
                                                          platform::WebViewEvents events) override {
    return std::make_unique<EngineWebView>(parent, std::move(events));
  }
};

#include "WebEngineModule.moc"
