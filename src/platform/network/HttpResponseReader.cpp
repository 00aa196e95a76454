#include "platform/network/HttpResponseReader.h"

#include <algorithm>

namespace {

// The most bytes of a head (status line and header fields), and of the trailer fields after
// the last chunk, that are read.
constexpr qsizetype maxHeadBytes = 64 * 1024;
// The most bytes of one chunk-size line.
constexpr qsizetype maxChunkLineBytes = 1024;

// The comma-separated items of a field's values, trimmed and in lower case.
QList<QByteArray> tokens(const QList<QByteArray>& values) {
  QList<QByteArray> items;
  for (const QByteArray& value : values)
    for (const QByteArray& item : value.split(','))
      if (const QByteArray token = item.trimmed().toLower(); !token.isEmpty()) items.append(token);
  return items;
}

// A whole number of decimal digits (no sign, no blank), or -1.
qint64 decimal(const QByteArray& text) {
  if (text.isEmpty() || text.size() > 18) return -1;
  qint64 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A chunk size: hexadecimal digits, or -1.
qint64 hexadecimal(const QByteArray& text) {
  if (text.isEmpty() || text.size() > 15) return -1;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 16);
  return ok && !text.startsWith('+') && !text.startsWith('-') ? value : -1;
}

}  // namespace

HttpResponseReader::State HttpResponseReader::fail(const QString& why) {
  error_ = why;
  state_ = State::failed;
  return state_;
}

QByteArray HttpResponseReader::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers_)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

QList<QByteArray> HttpResponseReader::headerValues(const QByteArray& name) const {
  QList<QByteArray> values;
  for (const auto& [key, value] : headers_)
    if (key.compare(name, Qt::CaseInsensitive) == 0) values.append(value);
  return values;
}

bool HttpResponseReader::takeLine(QByteArray& bytes, QByteArray& line, qsizetype limit) {
  const qsizetype end = bytes.indexOf('\n');
  if (end < 0 || end > limit) {
    if (end > limit || bytes.size() > limit)
      fail(QStringLiteral("a line of the reply is longer than %1 bytes").arg(limit));
    return false;
  }
  line = bytes.left(end);
  if (line.endsWith('\r')) line.chop(1);
  bytes.remove(0, end + 1);
  return true;
}

bool HttpResponseReader::readHead(QByteArray& bytes) {
  for (QByteArray line;;) {
    const qsizetype before = bytes.size();
    if (!takeLine(bytes, line, maxHeadBytes - headBytes_)) return false;
    headBytes_ += before - bytes.size();
    if (!statusRead_) {
      // "HTTP/1.1 200 OK": the version, a blank, three digits, then a blank and the reason.
      const qint64 code = decimal(line.mid(9, 3));
      if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ' || code < 100 ||
          (line.size() > 12 && line.at(12) != ' ')) {
        fail(QStringLiteral("the reply is not HTTP/1.x"));
        return false;
      }
      http10_ = line.at(7) == '0';
      status_ = static_cast<int>(code);
      statusRead_ = true;
      continue;
    }
    if (line.isEmpty()) {
      if (status_ >= 200) return true;
      if (status_ == 101) {
        fail(QStringLiteral("the reply switches to another protocol"));
        return false;
      }
      // An interim response (100 Continue...): the response proper follows.
      statusRead_ = false;
      headers_.clear();
      continue;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
    if (name.isEmpty() || name.contains(' ') || name.contains('\t')) {
      fail(QStringLiteral("the reply's head holds a line that is not a header field"));
      return false;
    }
    headers_.append({name, line.mid(colon + 1).trimmed()});
  }
}

bool HttpResponseReader::startBody() {
  const QList<QByteArray> connection = tokens(headerValues("Connection"));
  keepAlive_ = connection.contains("keep-alive") || (!http10_ && !connection.contains("close"));
  state_ = State::body;
  if (status_ == 204 || status_ == 304) {
    state_ = State::done;
    return true;
  }
  const QList<QByteArray> codings = tokens(headerValues("Transfer-Encoding"));
  if (!codings.isEmpty()) {
    // Chunks when they are the last coding; otherwise the body ends with the connection.
    framing_ = codings.last() == "chunked" ? Framing::chunked : Framing::untilClose;
    return true;
  }
  const QList<QByteArray> lengths = tokens(headerValues("Content-Length"));
  if (lengths.isEmpty()) {
    framing_ = Framing::untilClose;
    return true;
  }
  const qint64 length = decimal(lengths.first());
  if (length < 0 || lengths.count(lengths.first()) != lengths.size()) {
    fail(QStringLiteral("the reply's Content-Length is not one whole number"));
    return false;
  }
  framing_ = Framing::length;
  remaining_ = length;
  if (length == 0) state_ = State::done;
  return true;
}

void HttpResponseReader::readBody(QByteArray& bytes) {
  if (framing_ == Framing::chunked) {
    if (readChunks(bytes)) state_ = State::done;
    return;
  }
  const qsizetype take = framing_ == Framing::length
                             ? qsizetype(std::min<qint64>(remaining_, bytes.size()))
                             : bytes.size();
  body_ += bytes.left(take);
  bytes.remove(0, take);
  bodyBytes_ += take;
  if (framing_ != Framing::length) return;
  remaining_ -= take;
  if (remaining_ == 0) state_ = State::done;
}

bool HttpResponseReader::readChunks(QByteArray& bytes) {
  QByteArray line;
  while (!bytes.isEmpty() && state_ == State::body) {
    switch (chunkPart_) {
      case ChunkPart::size: {
        if (!takeLine(bytes, line, maxChunkLineBytes)) return false;
        const qsizetype extension = line.indexOf(';');
        const qint64 size = hexadecimal((extension < 0 ? line : line.left(extension)).trimmed());
        if (size < 0) {
          fail(QStringLiteral("the reply's chunked body holds a chunk size that does not parse"));
          return false;
        }
        remaining_ = size;
        chunkPart_ = size == 0 ? ChunkPart::trailer : ChunkPart::data;
        break;
      }
      case ChunkPart::data: {
        const qsizetype take = qsizetype(std::min<qint64>(remaining_, bytes.size()));
        body_ += bytes.left(take);
        bytes.remove(0, take);
        bodyBytes_ += take;
        remaining_ -= take;
        if (remaining_ == 0) chunkPart_ = ChunkPart::dataEnd;
        break;
      }
      case ChunkPart::dataEnd:
        if (!takeLine(bytes, line, maxChunkLineBytes)) return false;
        if (!line.isEmpty()) {
          fail(QStringLiteral("a chunk of the reply is longer than its size says"));
          return false;
        }
        chunkPart_ = ChunkPart::size;
        break;
      case ChunkPart::trailer: {
        // Trailer fields, passed over, up to the empty line that ends the body.
        const qsizetype before = bytes.size();
        if (!takeLine(bytes, line, maxHeadBytes - headBytes_)) return false;
        headBytes_ += before - bytes.size();
        if (line.isEmpty()) return true;
        break;
      }
    }
  }
  return false;
}

HttpResponseReader::State HttpResponseReader::read(QByteArray& bytes) {
  if (!bytes.isEmpty()) started_ = true;
  if (state_ == State::head && (!readHead(bytes) || !startBody())) return state_;
  if (state_ == State::body) readBody(bytes);
  return state_;
}

HttpResponseReader::State HttpResponseReader::end() {
  if (state_ == State::head) {
    fail(started_ ? QStringLiteral("the connection was closed or reset within the reply's head")
                  : QStringLiteral("the connection was closed or reset before any reply came"));
  } else if (state_ == State::body) {
    state_ = framing_ == Framing::untilClose ? State::done : State::cutShort;
  }
  return state_;
}
