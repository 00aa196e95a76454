#include "HttpResponse.h"

#include "Gzip.h"

namespace devserver {

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 301: return "Moved Permanently";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Unlisted codes still give a complete status line, such as "HTTP/1.1 418 Status".
    default: return "Status";
  }
}

namespace {

// The body in two chunks (one when it is shorter than two bytes), with the last, empty chunk
// unless it is to be missing.
QByteArray chunkedBody(const QByteArray& body, bool lastChunkMissing) {
  QByteArray out;
  const qsizetype half = body.size() / 2;
  for (const QByteArray& chunk : {body.left(half), body.mid(half)})
    if (!chunk.isEmpty()) out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
  if (!lastChunkMissing) out += "0\r\n\r\n";
  return out;
}

}  // namespace

QByteArray serializeResponse(const DevServer::Reply& reply, bool keepAlive, bool headOnly,
                             bool* endsEarly) {
  const bool bodyless = (reply.status >= 100 && reply.status < 200) || reply.status == 204 ||
                        reply.status == 304;
  const bool withBody = reply.withBody && !bodyless;
  const QByteArray body = !withBody ? QByteArray()
                          : reply.gzip ? gzipEncode(reply.body)
                                       : reply.body;

  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                   reasonPhrase(reply.status) + "\r\n";
  if (withBody && !reply.contentType.isEmpty())
    out += "Content-Type: " + reply.contentType + "\r\n";
  if (withBody && reply.gzip) out += "Content-Encoding: gzip\r\n";
  if (!reply.location.isEmpty()) out += "Location: " + reply.location + "\r\n";
  const bool chunked = reply.chunked && !bodyless;
  if (chunked)
    out += "Transfer-Encoding: chunked\r\n";
  else if (!bodyless && !reply.unknownLength)
    out += "Content-Length: " +
           QByteArray::number(reply.announcedLength >= 0 ? reply.announcedLength : body.size()) +
           "\r\n";
  out += keepAlive && !reply.unknownLength ? "Connection: keep-alive\r\n"
                                           : "Connection: close\r\n";
  out += "\r\n";
  if (!headOnly) out += chunked ? chunkedBody(body, reply.lastChunkMissing) : body;
  if (endsEarly)
    *endsEarly = !headOnly && withBody &&
                 (chunked ? reply.lastChunkMissing : reply.announcedLength > body.size());
  return out;
}

}  // namespace devserver
