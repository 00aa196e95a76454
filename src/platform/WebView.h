#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class WebViewBackend;

// A request for a page: its address and how long the load may take.
struct URLRequest {
  QUrl url;
  double timeoutInterval = 60.0;  // seconds
};

// A script the web view runs in each document it loads.
struct UserScript {
  enum class InjectionTime { atDocumentStart, atDocumentEnd };
  QString source;
  InjectionTime injectionTime = InjectionTime::atDocumentEnd;
  bool forMainFrameOnly = true;
};

// A message a page posted with window.webkit.messageHandlers.<name>.postMessage(body). The body
// arrives as a text, a number (double), a Bool, a list, a map or nothing.
struct ScriptMessage {
  QString name;
  QVariant body;
};

// A web view. The web engine (Chromium, through Qt WebEngine) is a module of its own that the
// first web view loads, so a program that shows no web page never maps it. User scripts and
// message handlers apply to the documents loaded after they were added.
class WebView : public QWidget {
  Q_OBJECT

 public:
  using MessageHandler = std::function<void(const ScriptMessage&)>;

  explicit WebView(QWidget* parent = nullptr);
  ~WebView() override;

  void addUserScript(const UserScript& script);
  // Messages under `name` go to `receive` while `handler` lives.
  void addScriptMessageHandler(QObject* handler, const QString& name, MessageHandler receive);

  // Loads the request's address. A local file may read itself only; a page from the network may
  // read no local file. The load is stopped when it has not finished within the time-out.
  void load(const URLRequest& request);
  // Loads a local file that may read what `readAccessURL` names (the file itself, or a folder
  // holding it).
  void loadFileURL(const QUrl& url, const QUrl& readAccessURL);
  void stopLoading();

  // The address shown (or being loaded); empty before the first load.
  QUrl url() const;
  bool isLoading() const { return loading_; }

  // Runs a script in the page's own context; the completion gets its result.
  void evaluateJavaScript(const QString& source,
                          std::function<void(const QVariant&)> completion = {});

  // Whether the web engine could be started for this view (else it stays blank).
  bool hasEngine() const { return backend_ != nullptr; }

 signals:
  void didStartNavigation();
  void didFinishNavigation(bool success);

 private:
  struct Handler {
    QString name;
    QPointer<QObject> owner;
    MessageHandler receive;
  };

  void startLoad(const QUrl& url, const QUrl& readAccess, double timeoutSeconds);
  void loadFinished(bool success);
  void receiveScriptMessage(const QString& name, const QVariant& body);

  std::unique_ptr<WebViewBackend> backend_;
  std::vector<Handler> handlers_;
  QUrl requestedURL_;
  QTimer timeout_;
  bool loading_ = false;
};

// Whether a web view has started the web engine in this process.
bool isWebEngineLoaded();

// The address of a file. Resources compiled into the program (":/...") have "qrc:" addresses.
QUrl fileURLWithPath(const QString& path);

}  // namespace platform
