#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <utility>

// Reads one HTTP/1.1 response as the bytes of its connection arrive: the status line and the
// header fields (interim 1xx responses are passed over), then the body as its framing says: a
// Content-Length, chunks, or everything up to the end of the connection. A body that stops
// before its framing's end is cut short, however much of it came.
class HttpResponseReader {
 public:
  enum class State {
    head,      // the status line and the header fields are still coming
    body,      // the head has come; the body is coming
    done,      // the whole response has come
    cutShort,  // the connection ended before the body's framing did
    failed,    // the bytes are not a response this reader takes, or the head never came whole
  };

  // Takes from the front of `bytes` what belongs to this response; the rest stays there.
  State read(QByteArray& bytes);
  // The connection ended. A body that runs to the end of the connection is then done.
  State end();

  State state() const { return state_; }
  // Whether any byte of the response has come.
  bool started() const { return started_; }
  int status() const { return status_; }
  const QList<QPair<QByteArray, QByteArray>>& headers() const { return headers_; }
  // The first field of that name (any letter case), trimmed; empty when there is none.
  QByteArray header(const QByteArray& name) const;
  QList<QByteArray> headerValues(const QByteArray& name) const;
  // The Content-Length, -1 when the body is framed otherwise.
  qint64 announcedLength() const {
    return framing_ == Framing::length ? remaining_ + bodyBytes_ : -1;
  }
  // The body's bytes so far, chunk framing left out.
  qint64 bodyBytes() const { return bodyBytes_; }
  // The body's bytes that came since the last call.
  QByteArray takeBody() { return std::exchange(body_, {}); }
  // Whether the connection may carry another request once this response is done.
  bool keepsConnection() const { return keepAlive_ && framing_ != Framing::untilClose; }
  // Why the reader failed.
  QString error() const { return error_; }

 private:
  enum class Framing { none, length, chunked, untilClose };
  enum class ChunkPart { size, data, dataEnd, trailer };

  State fail(const QString& why);
  // One line of the head or of the chunk framing, without its line end; false until whole.
  bool takeLine(QByteArray& bytes, QByteArray& line, qsizetype limit);
  bool readHead(QByteArray& bytes);
  bool startBody();
  void readBody(QByteArray& bytes);
  bool readChunks(QByteArray& bytes);

  State state_ = State::head;
  bool started_ = false;
  qsizetype headBytes_ = 0;
  bool statusRead_ = false;
  int status_ = 0;
  bool http10_ = false;
  QList<QPair<QByteArray, QByteArray>> headers_;
  Framing framing_ = Framing::none;
  bool keepAlive_ = true;
  qint64 remaining_ = 0;  // length: bytes to come; chunked: bytes left in the chunk
  ChunkPart chunkPart_ = ChunkPart::size;
  qint64 bodyBytes_ = 0;
  QByteArray body_;
  QString error_;
};
