#include "ControlApi.h"

#include "FormCodec.h"

namespace devserver {

namespace {

using nlohmann::json;
using Reply = DevServer::Reply;

Reply failure(int status, const std::string& error) {
  return Reply::json(status, {{"error", error}});
}

// A missing member and one that is not a string both give an empty QString, so callers need only
// test for emptiness. The value() reads elsewhere throw on a wrong type instead.
QString textOf(const json& body, const char* key) {
  const auto it = body.find(key);
  return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                             : QString();
}

// Each entry becomes a two-element array, as in [["a","1"],["a","2"]], which keeps order and
// repeated names where an object would lose them. Starting from json::array() makes an empty list
// [] rather than null.
json pairs(const auto& list) {
  json result = json::array();
  for (const auto& [name, value] : list)
    result.push_back({QString(name).toStdString(), QString(value).toStdString()});
  return result;
}

// The "body" text is lossy when the bytes are not valid UTF-8; "body_base64" carries them exactly.
json describe(const DevServer::Request& request) {
  return {{"method", request.method.toStdString()},
          {"target", request.target.toStdString()},
          {"path", request.path.toStdString()},
          {"query", request.query.toStdString()},
          {"headers", pairs(request.headers)},
          {"body", QString::fromUtf8(request.body).toStdString()},
          {"body_base64", request.body.toBase64().toStdString()},
          {"form", pairs(request.form)}};
}

// A scripted reply from its JSON description.
Reply scriptedReply(const json& body) {
  Reply reply;
  reply.status = body.value("status", 200);
  if (body.value("not_json", false)) reply = Reply::notJson(reply.status);
  if (body.contains("json")) reply.body = QByteArray::fromStdString(body["json"].dump());
  if (body.contains("body")) reply.body = textOf(body, "body").toUtf8();
  if (body.contains("body_base64"))
    reply.body = QByteArray::fromBase64(textOf(body, "body_base64").toLatin1());
  if (body.contains("content_type")) reply.contentType = textOf(body, "content_type").toUtf8();
  reply.withBody = !body.value("no_body", false);
  reply.gzip = body.value("gzip", false);
  if (body.contains("nested_levels")) reply.body = Reply::deeplyNested(body["nested_levels"]).body;
  if (body.contains("padded_to")) reply.body = Reply::paddedTo(body["padded_to"]).body;
  reply.delayMs = body.value("delay_ms", 0);
  reply.reset = body.value("reset", false);
  reply.location = textOf(body, "location").toUtf8();
  reply.dripMs = body.value("drip_ms", 0);
  reply.stall = body.value("stall", false);
  reply.unknownLength = body.value("unknown_length", false);
  reply.announcedLength = body.value("content_length", qsizetype(-1));
  reply.chunked = body.value("chunked", false);
  reply.lastChunkMissing = body.value("without_last_chunk", false);
  reply.resetAfterBody = body.value("reset_after_body", false);
  return reply;
}

Reply script(Hub& hub, const json& body) {
  const QString endpoint = textOf(body, "endpoint");
  if (endpoint.isEmpty()) return failure(400, "endpoint is required");
  const Reply reply = scriptedReply(body);
  const QByteArray path = DevServer::endpointPath(endpoint);
  QMutexLocker lock(&hub.mutex);
  if (body.contains("redirect_chain")) {
    const int hops = body["redirect_chain"];
    if (hops < 1 || hops > 100) return failure(400, "redirect_chain is from 1 to 100 hops");
    json chain = json::array();
    for (const QByteArray& hop : hub.queueRedirectChain(path, hops,
                                                        body.value("redirect_status", 302), reply))
      chain.push_back(hop.toStdString());
    return Reply::json(200, {{"path", path.toStdString()}, {"chain", chain}});
  }
  if (body.value("sticky", false))
    hub.sticky[path] = reply;
  else
    hub.queued[path].push_back(reply);
  return Reply::json(200, {{"path", path.toStdString()}});
}

// Without an endpoint in the query the whole log is returned; if it is given more than once, the
// last one counts.
Reply requestLog(Hub& hub, const DevServer::Request& request) {
  QByteArray only;
  for (const auto& [name, value] : decodeForm(request.query))
    if (name == "endpoint") only = DevServer::endpointPath(value);
  json list = json::array();
  QMutexLocker lock(&hub.mutex);
  for (const auto& entry : hub.log)
    if (only.isEmpty() || entry.path == only) list.push_back(describe(entry));
  return Reply::json(200, {{"requests", list}});
}

Reply seedAccount(Hub& hub, const json& body) {
  const QString email = textOf(body, "email");
  if (email.isEmpty()) return failure(400, "email is required");
  QMutexLocker lock(&hub.mutex);
  AccountRecord& account = hub.state.seedAccount(email, textOf(body, "password"),
                                                 textOf(body, "name"), textOf(body, "device_name"));
  // The answer reports the token openSession returns, which the client should use even if it sent
  // none.
  const QByteArray token = hub.state.openSession(account.id, textOf(body, "token").toUtf8());
  return Reply::json(200, {{"id", account.id}, {"email", email.toStdString()},
                           {"token", token.toStdString()}});
}

Reply seedPin(Hub& hub, const json& body) {
  QMutexLocker lock(&hub.mutex);
  AccountRecord* account = hub.state.emailAccount(textOf(body, "email"));
  if (!account) return failure(404, "no such account");
  hub.state.setPin(*account, textOf(body, "pin"), body.value("time", 12));
  return Reply::json(200, {{"ok", true}});
}

Reply seedBlockedWebsite(Hub& hub, const json& body) {
  QMutexLocker lock(&hub.mutex);
  AccountRecord* account = hub.state.emailAccount(textOf(body, "email"));
  if (!account) return failure(404, "no such account");
  // No id means the site was not added, which is answered with 409.
  const auto id = hub.state.blockSite(account->id, textOf(body, "domain"));
  if (!id) return failure(409, "already blocked");
  return Reply::json(200, {{"id", *id}});
}

Reply seedDevice(Hub& hub, const json& body) {
  QMutexLocker lock(&hub.mutex);
  AccountRecord* account = hub.state.emailAccount(textOf(body, "email"));
  const QString device = textOf(body, "platform_unique_id");
  if (!account) return failure(404, "no such account");
  if (device.isEmpty()) return failure(400, "platform_unique_id is required");
  hub.state.devices.insert(device, account->id);
  return Reply::json(200, {{"ok", true}});
}

}  // namespace

// An empty result lets the request proceed; otherwise the returned reply is the answer. With no
// key configured, every control request gets 404.
std::optional<DevServer::Reply> controlRefusal(const QByteArray& key,
                                               const DevServer::Request& request) {
  if (key.isEmpty()) return Reply::raw(404, "Not found\n", "text/plain; charset=utf-8");
  if (!sameBytes(request.header("X-Control-Key"), key))
    return failure(403, "the X-Control-Key header does not hold the control key");
  return std::nullopt;
}

DevServer::Reply handleControlRequest(Hub& hub, const DevServer::Request& request) {
  // The prefix is cut off by length without being compared, so the caller must pass only paths
  // that begin with it.
  const QByteArray name = request.path.mid(QByteArray(kControlPrefix).size());
  if (request.method == "GET" && name == "requests") return requestLog(hub, request);
  if (request.method != "POST") return failure(405, "use GET requests or POST");

  // An empty body counts as {}, so the clear endpoints need none. With exceptions turned off,
  // malformed JSON yields a discarded value, which fails the object test below.
  const json body = request.body.isEmpty()
                        ? json::object()
                        : json::parse(request.body.toStdString(), nullptr, false);
  if (!body.is_object()) return failure(400, "the body must be a JSON object");
  try {
    if (name == "replies") return script(hub, body);
    if (name == "replies/clear") {
      QMutexLocker lock(&hub.mutex);
      hub.queued.clear();
      hub.sticky.clear();
      return Reply::json(200, {{"ok", true}});
    }
    if (name == "requests/clear") {
      QMutexLocker lock(&hub.mutex);
      hub.log.clear();
      return Reply::json(200, {{"ok", true}});
    }
    if (name == "accounts") return seedAccount(hub, body);
    if (name == "pin") return seedPin(hub, body);
    if (name == "blocked-websites") return seedBlockedWebsite(hub, body);
    if (name == "devices") return seedDevice(hub, body);
  } catch (const json::exception& error) {
    // A member of the wrong type, such as "status": "200".
    return failure(400, error.what());
  }
  return failure(404, "no such control endpoint");
}

}  // namespace devserver
