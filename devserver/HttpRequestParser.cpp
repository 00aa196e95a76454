/*
 * Turns the bytes of one connection into requests, however they are split on arrival. A complete
 * head leaves the buffer at once, and haveHead_ makes later parse() calls wait for the body alone.
 * After Ready the request must be taken before parse() runs again, since the next head resets it.
 * A failure is final: errorStatus_ stays set and later calls fail too.
 */
#include "HttpRequestParser.h"

#include "FormCodec.h"

namespace devserver {

HttpRequestParser::State HttpRequestParser::fail(int status) {
  errorStatus_ = status;
  return State::Failed;
}

HttpRequestParser::State HttpRequestParser::parse() {
  if (errorStatus_) return State::Failed;
  if (!haveHead_) {
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    // Until the blank line arrives the whole buffer counts against the limit; after that only the
    // head does, so a large body behind a small head passes.
    if (end < 0) return buffer_.size() > maxHeadSize ? fail(431) : State::NeedMore;
    if (end > maxHeadSize) return fail(431);
    const QByteArray head = buffer_.left(end);
    buffer_.remove(0, end + 4);
    current_ = {};
    if (!parseHead(head)) return State::Failed;
    haveHead_ = true;
  }
  if (buffer_.size() < contentLength_) return State::NeedMore;
  current_.body = buffer_.left(contentLength_);
  // Bytes after the body stay in the buffer as the start of the next request.
  buffer_.remove(0, contentLength_);
  const QByteArray type = current_.header("Content-Type").toLower();
  if (type.startsWith("application/x-www-form-urlencoded"))
    current_.form = decodeForm(current_.body);
  haveHead_ = false;
  continueRequested_ = false;
  return State::Ready;
}

bool HttpRequestParser::parseHead(const QByteArray& head) {
  QList<QByteArray> lines = head.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);

  const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
  if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[1].startsWith('/') ||
      !requestLine[2].startsWith("HTTP/1.")) {
    fail(400);
    return false;
  }
  current_.method = requestLine[0];
  current_.target = requestLine[1];
  const qsizetype question = current_.target.indexOf('?');
  current_.path = question < 0 ? current_.target : current_.target.left(question);
  current_.query = question < 0 ? QByteArray() : current_.target.mid(question + 1);

  for (const QByteArray& line : lines) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
      fail(400);
      return false;
    }
    current_.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }

  const QByteArray connection = current_.header("Connection").toLower();
  // HTTP/1.0 closes unless asked to keep the connection; later versions keep it unless asked to
  // close.
  keepAlive_ = requestLine[2] == "HTTP/1.0" ? connection.contains("keep-alive")
                                             : !connection.contains("close");
  // Refused even beside a Content-Length, as that length is the only way parse() finds the end of
  // a body.
  if (!current_.header("Transfer-Encoding").isEmpty()) {
    fail(411);
    return false;
  }
  contentLength_ = 0;
  const QByteArray length = current_.header("Content-Length");
  if (!length.isEmpty()) {
    bool ok = false;
    contentLength_ = length.toLongLong(&ok);
    if (!ok || contentLength_ < 0) {
      fail(400);
      return false;
    }
    if (contentLength_ > maxBodySize) {
      fail(413);
      return false;
    }
  }
  continueRequested_ = contentLength_ > 0 &&
                       current_.header("Expect").toLower() == "100-continue";
  return true;
}

DevServer::Request HttpRequestParser::take() { return std::move(current_); }

bool HttpRequestParser::takeContinueRequest() {
  // Once the whole body is here the client no longer waits for the go-ahead.
  if (!continueRequested_ || !haveHead_ || buffer_.size() >= contentLength_) return false;
  continueRequested_ = false;
  return true;
}

}  // namespace devserver
