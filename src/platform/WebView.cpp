#include "platform/WebView.h"

#include "platform/Bundle.h"
#include "platform/Module.h"
#include "platform/WebViewBackend.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QVBoxLayout>
#include <algorithm>

// Qt's global share context, which Qt's own modules reach through these exported functions.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace platform {

namespace {

bool isLocal(const QUrl& url) { return url.isLocalFile() || url.scheme() == u"qrc"; }

QStringList moduleCandidates() {
  return partCandidates(QStringLiteral(TREVLIN_WEBENGINE_MODULE_NAME),
                        QStringLiteral(TREVLIN_WEBENGINE_MODULE_PATH));
}

struct EngineState {
  bool tried = false;
  WebEngineModule* module = nullptr;
};

EngineState& engineState() {
  static EngineState state;
  return state;
}

// The engine, started from a module after the application object exists, expects the global
// context that Qt shares OpenGL resources through when sharing is asked for before the
// application starts (which would make a context in every run). Its pages are drawn in software
// (see platform/webengine/), so it never draws with this context nor shares with it: it only
// reads its format. The context is therefore never created, which would load OpenGL's libraries
// (with a software renderer, tens of megabytes) into the process for nothing.
void giveTheEngineAShareContext() {
  if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return;
  static QOpenGLContext* shared = nullptr;
  shared = new QOpenGLContext;
  shared->setFormat(QSurfaceFormat::defaultFormat());
  qt_gl_set_global_share_context(shared);
  qAddPostRoutine([] {
    if (qt_gl_global_share_context() == shared) qt_gl_set_global_share_context(nullptr);
    delete shared;
    shared = nullptr;
  });
}

WebEngineModule* engineModule() {
  EngineState& state = engineState();
  if (state.tried) return state.module;
  state.tried = true;
  giveTheEngineAShareContext();
  // Chromium's sandbox refuses to start as root; it stays on for everyone else.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  state.module = loadModule<WebEngineModule>(moduleCandidates(), "web engine");
  return state.module;
}

}  // namespace

WebView::WebView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, [this] {
    if (loading_) stopLoading();
  });
  WebEngineModule* module = engineModule();
  if (!module) return;
  QPointer<WebView> self(this);
  WebViewEvents events;
  events.loadStarted = [self] {
    if (self) {
      self->loading_ = true;
      emit self->didStartNavigation();
    }
  };
  events.loadFinished = [self](bool success) {
    if (self) self->loadFinished(success);
  };
  events.scriptMessage = [self](const QString& name, const QVariant& body) {
    if (self) self->receiveScriptMessage(name, body);
  };
  backend_ = module->createWebView(this, std::move(events));
  if (backend_) layout->addWidget(backend_->widget());
}

WebView::~WebView() = default;

void WebView::addUserScript(const UserScript& script) {
  if (!backend_) return;
  backend_->addUserScript(script.source,
                          script.injectionTime == UserScript::InjectionTime::atDocumentEnd,
                          script.forMainFrameOnly);
}

void WebView::addScriptMessageHandler(QObject* handler, const QString& name,
                                      MessageHandler receive) {
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                 [&](const Handler& h) { return h.name == name; }),
                  handlers_.end());
  handlers_.push_back({name, handler, std::move(receive)});
  if (!backend_) return;
  QStringList names;
  for (const Handler& h : handlers_) names << h.name;
  backend_->setScriptMessageHandlerNames(names);
}

void WebView::receiveScriptMessage(const QString& name, const QVariant& body) {
  for (const Handler& h : handlers_) {
    if (h.name != name) continue;
    if (h.owner && h.receive) {
      // The handler may add or replace handlers: call a copy.
      const MessageHandler receive = h.receive;
      receive({name, body});
    }
    return;
  }
}

void WebView::load(const URLRequest& request) {
  startLoad(request.url, isLocal(request.url) ? request.url : QUrl(), request.timeoutInterval);
}

void WebView::loadFileURL(const QUrl& url, const QUrl& readAccessURL) {
  if (!isLocal(url)) return;
  // Read access that does not cover the file is narrowed to the file itself.
  const QUrl page = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
  const QUrl access = readAccessURL.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
  const bool covers =
      access.scheme() == page.scheme() &&
      (access == page || (access.path().endsWith(u'/') && page.path().startsWith(access.path())));
  startLoad(url, covers ? access : page, 0);
}

void WebView::startLoad(const QUrl& url, const QUrl& readAccess, double timeoutSeconds) {
  if (!url.isValid() || url.isEmpty()) return;
  requestedURL_ = url;
  if (!backend_) return;
  loading_ = true;
  if (timeoutSeconds > 0) {
    timeout_.start(static_cast<int>(std::min(timeoutSeconds * 1000.0, 2147483647.0)));
  } else {
    timeout_.stop();
  }
  backend_->load(url, readAccess);
}

void WebView::loadFinished(bool success) {
  loading_ = false;
  timeout_.stop();
  emit didFinishNavigation(success);
}

void WebView::stopLoading() {
  if (backend_) backend_->stop();
}

QUrl WebView::url() const {
  if (backend_) {
    const QUrl shown = backend_->url();
    if (!shown.isEmpty()) return shown;
  }
  return requestedURL_;
}

void WebView::evaluateJavaScript(const QString& source,
                                 std::function<void(const QVariant&)> completion) {
  if (!backend_) {
    if (completion) completion({});
    return;
  }
  backend_->runJavaScript(source, std::move(completion));
}

bool isWebEngineLoaded() { return engineState().module != nullptr; }

QUrl fileURLWithPath(const QString& path) {
  if (path.startsWith(u":/")) {
    QUrl url;
    url.setScheme(QStringLiteral("qrc"));
    url.setPath(path.mid(1));
    return url;
  }
  return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

}  // namespace platform
