#include "DevServer.h"

#include "Hub.h"
#include "ServerWorker.h"

#include <QThread>

#include <algorithm>

using devserver::Hub;

// --- Reply ---

DevServer::Reply DevServer::Reply::json(int status, const nlohmann::json& body) {
  return raw(status, QByteArray::fromStdString(body.dump()), "application/json");
}

DevServer::Reply DevServer::Reply::raw(int status, QByteArray body, QByteArray contentType) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.contentType = std::move(contentType);
  return reply;
}

DevServer::Reply DevServer::Reply::notJson(int status) {
  return raw(status, "<html><body><h1>Service unavailable</h1></body></html>\n",
             "text/html; charset=utf-8");
}

DevServer::Reply DevServer::Reply::noBody(int status) {
  Reply reply;
  reply.status = status;
  reply.withBody = false;
  return reply;
}

DevServer::Reply DevServer::Reply::connectionReset() {
  Reply reply;
  reply.reset = true;
  return reply;
}

namespace {
// Left open after "data": whoever uses it must append a value and the closing brace.
const QByteArray envelopeHead = R"({"status":true,"code":200,"msg":"ok","version":"3","data":)";
}

DevServer::Reply DevServer::Reply::deeplyNested(int levels) {
  QByteArray body = envelopeHead;
  // Each level takes six bytes, five to open and one to close; the 8 leaves room for "null" and
  // the envelope's own brace. Two levels end in {"d":{"d":null}}}.
  body.reserve(body.size() + qsizetype(levels) * 6 + 8);
  for (int i = 0; i < levels; ++i) body += R"({"d":)";
  body += "null";
  body += QByteArray(levels, '}') + '}';
  return raw(200, std::move(body), "application/json");
}

DevServer::Reply DevServer::Reply::paddedTo(qsizetype bytes) {
  const QByteArray head = envelopeHead + R"(null,"pad":")";
  const QByteArray tail = "\"}";
  // Head and tail take 70 and 2 bytes, so paddedTo(100) adds 28 letters. Below 72 the padding
  // stays at 0 and the body is the 72-byte minimum.
  const qsizetype padding = std::max<qsizetype>(0, bytes - head.size() - tail.size());
  return raw(200, head + QByteArray(padding, 'a') + tail, "application/json");
}

DevServer::Reply DevServer::Reply::dripping(int intervalMs) {
  // The body is a whole envelope with null data; only the pace of sending differs from a plain
  // reply.
  Reply reply = followedBy({});
  reply.dripMs = intervalMs;
  return reply;
}

DevServer::Reply DevServer::Reply::stalled() {
  Reply reply = followedBy({});
  reply.stall = true;
  return reply;
}

DevServer::Reply DevServer::Reply::redirect(int status, QByteArray location) {
  Reply reply = raw(status, "{}", "application/json");
  reply.location = std::move(location);
  return reply;
}

// The tail belongs to the body and is counted in its Content-Length, so a client reads it as part
// of this reply and not as the start of the next one.
DevServer::Reply DevServer::Reply::followedBy(QByteArray tail) {
  return raw(200, envelopeHead + "null}" + tail, "application/json");
}

DevServer::Reply DevServer::Reply::cutShort(QByteArray body, qsizetype announced) {
  Reply reply = raw(200, std::move(body), "application/json");
  reply.announcedLength = announced;
  return reply;
}

DevServer::Reply DevServer::Reply::chunkedWithoutEnd(QByteArray body) {
  Reply reply = raw(200, std::move(body), "application/json");
  reply.chunked = true;
  reply.lastChunkMissing = true;
  return reply;
}

DevServer::Reply& DevServer::Reply::thenReset() {
  resetAfterBody = true;
  return *this;
}

// Only sets the flag; serializeResponse() compresses the body. The result refers to this same
// reply, so after a chain on a temporary it must be copied before the statement ends.
DevServer::Reply& DevServer::Reply::gzipped() {
  gzip = true;
  return *this;
}

DevServer::Reply& DevServer::Reply::delayed(int ms) {
  delayMs = ms;
  return *this;
}

// --- Request ---

QByteArray DevServer::Request::header(const QByteArray& name) const {
  // A header that is missing and one with an empty value both give an empty array.
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// Unlike header(), names must match in letter case, and a missing field (none) differs from an
// empty one.
std::optional<QString> DevServer::Request::field(const QString& name) const {
  for (const auto& [key, value] : form)
    if (key == name) return value;
  return std::nullopt;
}

// --- DevServer ---

struct DevServer::Private {
  Hub hub;
  QThread thread;
  // Set exactly while the server runs; start(), stop() and isRunning() go by it.
  devserver::ServerWorker* worker = nullptr;
  quint16 port = 0;
};

DevServer::DevServer() : DevServer(Config()) {}

DevServer::DevServer(Config config) : d(std::make_unique<Private>()) {
  d->hub.config = std::move(config);
  d->thread.setObjectName("DevServer");
}

DevServer::~DevServer() { stop(); }

bool DevServer::start(QString* error) {
  if (d->worker) return true;
  if (!d->hub.config.stateFile.isEmpty()) {
    QMutexLocker lock(&d->hub.mutex);
    auto file = std::make_unique<devserver::StateFile>(d->hub.config.stateFile);
    // Loaded into a local first, so that a failed load leaves the hub as it was. A successful load
    // replaces everything seeded before start().
    devserver::ServiceState state;
    QString failure;
    if (!file->load(state, &failure)) {
      if (error) *error = failure;
      return false;
    }
    d->hub.state = std::move(state);
    d->hub.stateFile = std::move(file);
  }
  d->worker = new devserver::ServerWorker(d->hub);
  d->worker->moveToThread(&d->thread);
  d->thread.start();
  bool listening = false;
  QString failure;
  quint16 port = 0;
  // Blocks until the lambda has run on the server's thread, which is why it may write to the
  // locals here. Qt deadlocks on such a call from the receiver's own thread, so start() and stop()
  // belong on another one.
  QMetaObject::invokeMethod(
      d->worker,
      [&] { listening = d->worker->listen(d->hub.config.port, &failure, &port); },
      Qt::BlockingQueuedConnection);
  if (!listening) {
    // The thread is already running and the worker set; stop() clears both, so that start() can be
    // tried again.
    stop();
    if (error) *error = failure;
    return false;
  }
  d->port = port;
  return true;
}

void DevServer::stop() {
  // Nothing is saved in this case either: state seeded while the server is stopped is not written
  // here.
  if (!d->worker) return;
  // Must come before quit(), as the call needs the thread's event loop to run it. Waiting for the
  // thread before the delete ensures that no worker code is still running.
  QMetaObject::invokeMethod(d->worker, [worker = d->worker] { worker->shutdown(); },
                            Qt::BlockingQueuedConnection);
  d->thread.quit();
  d->thread.wait();
  delete d->worker;
  d->worker = nullptr;
  d->port = 0;
  // Saved last, when the server's thread can no longer change the state.
  QMutexLocker lock(&d->hub.mutex);
  d->hub.saveState();
}

bool DevServer::isRunning() const { return d->worker != nullptr; }

quint16 DevServer::port() const { return d->port; }

QUrl DevServer::baseUrl() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(d->port));
}

// The slash at the end matters: relative endpoint names resolve below "v3/" instead of replacing
// it.
QUrl DevServer::apiBaseUrl() const { return baseUrl().resolved(QUrl("api/v3/")); }

QByteArray DevServer::defaultToken() const { return d->hub.config.defaultToken; }

// "login?x=1" becomes "/api/v3/login", while "/terms?x=1" becomes "/terms". The query goes because
// logged paths have none.
QByteArray DevServer::endpointPath(const QString& endpoint) {
  QByteArray path = endpoint.toUtf8();
  const qsizetype question = path.indexOf('?');
  if (question >= 0) path.truncate(question);
  if (!path.startsWith('/')) path.prepend("/api/v3/");
  return path;
}

void DevServer::queueReply(const QString& endpoint, Reply reply) {
  QMutexLocker lock(&d->hub.mutex);
  d->hub.queued[endpointPath(endpoint)].push_back(std::move(reply));
}

std::vector<QByteArray> DevServer::queueRedirectChain(const QString& endpoint, int hops,
                                                      int status, Reply last) {
  QMutexLocker lock(&d->hub.mutex);
  return d->hub.queueRedirectChain(endpointPath(endpoint), hops, status, std::move(last));
}

void DevServer::setStickyReply(const QString& endpoint, Reply reply) {
  QMutexLocker lock(&d->hub.mutex);
  d->hub.sticky[endpointPath(endpoint)] = std::move(reply);
}

// The request log and the service's state are left alone.
void DevServer::clearReplies() {
  QMutexLocker lock(&d->hub.mutex);
  d->hub.queued.clear();
  d->hub.sticky.clear();
}

std::vector<DevServer::Request> DevServer::requests() const {
  QMutexLocker lock(&d->hub.mutex);
  return d->hub.log;
}

std::vector<DevServer::Request> DevServer::requestsTo(const QString& endpoint) const {
  const QByteArray path = endpointPath(endpoint);
  std::vector<Request> matching;
  QMutexLocker lock(&d->hub.mutex);
  for (const Request& request : d->hub.log)
    if (request.path == path) matching.push_back(request);
  return matching;
}

void DevServer::clearRequests() {
  QMutexLocker lock(&d->hub.mutex);
  d->hub.log.clear();
}

DevServer::Account DevServer::addAccount(const QString& email, const QString& password,
                                         const QByteArray& token, const QString& name,
                                         const QString& deviceName) {
  QMutexLocker lock(&d->hub.mutex);
  auto& account = d->hub.state.seedAccount(email, password, name, deviceName);
  // Braces evaluate from left to right, so id and e-mail are copied before openSession() runs. Its
  // result is returned instead of the argument, which may have been empty.
  return {account.id, account.email, d->hub.state.openSession(account.id, token)};
}

bool DevServer::setPin(const QString& email, const QString& pin, int hours) {
  QMutexLocker lock(&d->hub.mutex);
  auto* account = d->hub.state.emailAccount(email);
  if (!account) return false;
  d->hub.state.setPin(*account, pin, hours);
  return true;
}

std::optional<qint64> DevServer::addBlockedWebsite(const QString& email, const QString& domain) {
  QMutexLocker lock(&d->hub.mutex);
  auto* account = d->hub.state.emailAccount(email);
  if (!account) return std::nullopt;
  return d->hub.state.blockSite(account->id, domain);
}

bool DevServer::bindDevice(const QString& email, const QString& platformUniqueId) {
  QMutexLocker lock(&d->hub.mutex);
  auto* account = d->hub.state.emailAccount(email);
  if (!account || platformUniqueId.isEmpty()) return false;
  d->hub.state.devices.insert(platformUniqueId, account->id);
  return true;
}

bool DevServer::isSessionLive(const QByteArray& token) const {
  QMutexLocker lock(&d->hub.mutex);
  return d->hub.state.sessionAccount(token) != nullptr;
}

std::optional<int> DevServer::pinHours(const QString& email) const {
  QMutexLocker lock(&d->hub.mutex);
  auto* account = d->hub.state.emailAccount(email);
  // An unknown account and an account without a PIN give the same answer.
  if (!account || !account->pin) return std::nullopt;
  return static_cast<int>(account->pin->hours);
}

QStringList DevServer::blockedWebsites(const QString& email) const {
  QMutexLocker lock(&d->hub.mutex);
  QStringList domains;
  // An unknown account gives an empty list, like one that blocks nothing.
  if (auto* account = d->hub.state.emailAccount(email))
    for (const auto* site : d->hub.state.sitesOf(account->id)) domains << site->domain;
  return domains;
}
