#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// A local HTTP server on 127.0.0.1 that plays the outside services: the service API under
// "/api/v3/", the live chat page and the web site's terms and privacy pages. It runs on a thread
// of its own, so a caller may block its own thread (a nested event loop, a synchronous command)
// while the server keeps answering. Every method may be called from any thread.
class DevServer {
public:
  struct Config {
    quint16 port = 0;           // 0: a free port chosen by the system
    QString pagesDir;           // files for the web pages; empty: small built-in pages
    QByteArray defaultToken;    // the bearer sent when nobody is signed in; empty: none
    int perPage = 15;           // block-list records per page
    int pinFailuresBeforeLock = 3;
    int pinLockSeconds = 300;   // how long a PIN stays locked after too many failures
    QString stateFile;          // the service's state is read from and kept in this file;
                                // empty: it lives only as long as the server
    QByteArray controlKey;      // the control endpoints answer requests carrying this key in
                                // the "X-Control-Key" header; empty: they are off
  };

  // The next reply of one endpoint, replacing what the service would answer.
  struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool withBody = true;       // false: no body at all
    bool gzip = false;          // body sent gzip-encoded with "Content-Encoding: gzip"
    int delayMs = 0;            // wait this long before answering (or resetting)
    bool reset = false;         // close the connection without answering
    QByteArray location;        // a "Location" header field (redirects); empty: none
    int dripMs = 0;             // > 0: the body goes out one byte at a time, this far apart
    bool stall = false;         // the head and half of the body go out, then nothing more
    bool unknownLength = false; // no "Content-Length": the body ends when the connection closes
    // Bodies that end early. `announcedLength` >= 0 is the "Content-Length" sent in place of the
    // body's own size; `chunked` sends the body in chunks ("Transfer-Encoding: chunked") and,
    // with `lastChunkMissing`, without the last one. A body shorter than its head announces is
    // followed by the end of the connection: a close, or a reset with `resetAfterBody`.
    qsizetype announcedLength = -1;
    bool chunked = false;
    bool lastChunkMissing = false;
    bool resetAfterBody = false;

    static Reply json(int status, const nlohmann::json& body);
    // Replies that no sound service sends, for the client's limits. Each body but the
    // redirect's is an envelope of the service, or starts as one.
    static Reply deeplyNested(int levels);       // "data" nests `levels` objects deep
    static Reply paddedTo(qsizetype bytes);      // an envelope of exactly `bytes` bytes
    static Reply dripping(int intervalMs);
    static Reply stalled();
    static Reply redirect(int status, QByteArray location);
    static Reply followedBy(QByteArray tail);     // an envelope, then `tail` ("\0garbage")
    static Reply raw(int status, QByteArray body,
                     QByteArray contentType = "application/octet-stream");
    static Reply notJson(int status = 200);
    static Reply noBody(int status = 200);
    static Reply connectionReset();
    // `body` under a "Content-Length" of `announced`, then the connection closes.
    static Reply cutShort(QByteArray body, qsizetype announced);
    // `body` in chunks without the last chunk, then the connection closes.
    static Reply chunkedWithoutEnd(QByteArray body);
    Reply& thenReset();        // a body cut short ends with a reset rather than a close
    Reply& gzipped();
    Reply& delayed(int ms);
  };

  // One request as it reached the server.
  struct Request {
    QByteArray method;
    QByteArray target;          // path with query, as sent
    QByteArray path;            // without the query
    QByteArray query;           // without the "?"
    QList<QPair<QByteArray, QByteArray>> headers;  // in the order received
    QByteArray body;            // raw bytes
    QList<QPair<QString, QString>> form;           // decoded form fields, in body order
    quint16 clientPort = 0;     // the client's end of the connection that carried it

    QByteArray header(const QByteArray& name) const;  // first match, any letter case
    std::optional<QString> field(const QString& name) const;
  };

  struct Account {
    qint64 id = 0;
    QString email;
    QByteArray token;           // a live session token of the account
  };

  DevServer();
  explicit DevServer(Config config);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Returns once the server listens. It does not start when its state file cannot be read.
  bool start(QString* error = nullptr);
  void stop();
  bool isRunning() const;
  quint16 port() const;
  QUrl baseUrl() const;                   // http://127.0.0.1:<port>/
  QUrl apiBaseUrl() const;                // http://127.0.0.1:<port>/api/v3/
  QByteArray defaultToken() const;

  // Scripting. `endpoint` is a path under "/api/v3/" ("login", "getblockwebsitebyuser"; any
  // query is ignored) or an absolute path starting with "/". Queued replies are used once, in
  // order, before the sticky reply of the endpoint; without either the service answers.
  void queueReply(const QString& endpoint, Reply reply);
  // Queues a chain of `hops` redirects of `status` from the endpoint, each to an address of its
  // own on this server ("<endpoint path>/hop-1", "-2"...), and `last` at the end of it. Answers
  // the chain's paths in order: the endpoint's, then each hop's.
  std::vector<QByteArray> queueRedirectChain(const QString& endpoint, int hops, int status,
                                             Reply last);
  void setStickyReply(const QString& endpoint, Reply reply);
  void clearReplies();

  // Every request received (control requests excepted), oldest first.
  std::vector<Request> requests() const;
  std::vector<Request> requestsTo(const QString& endpoint) const;
  void clearRequests();

  // Seeding the service's state. An empty token makes a random one; a known token is used as
  // given. The methods taking an e-mail address act on the e-mail-and-password account.
  Account addAccount(const QString& email, const QString& password, const QByteArray& token = {},
                     const QString& name = {}, const QString& deviceName = {});
  bool setPin(const QString& email, const QString& pin, int hours = 12);
  std::optional<qint64> addBlockedWebsite(const QString& email, const QString& domain);
  bool bindDevice(const QString& email, const QString& platformUniqueId);

  // Reading the service's state back.
  bool isSessionLive(const QByteArray& token) const;
  std::optional<int> pinHours(const QString& email) const;
  QStringList blockedWebsites(const QString& email) const;

  // The path that scripting and the request log use for an endpoint.
  static QByteArray endpointPath(const QString& endpoint);

private:
  struct Private;
  std::unique_ptr<Private> d;
};
