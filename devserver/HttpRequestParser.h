#pragma once

#include "DevServer.h"

namespace devserver {

// Reads HTTP/1.1 requests from the bytes of one connection, one request at a time. Bodies need
// a Content-Length; chunked bodies are refused.
class HttpRequestParser {
public:
  enum class State { NeedMore, Ready, Failed };

  void append(const QByteArray& data) { buffer_.append(data); }
  State parse();                    // tries to complete the next request from the buffer
  DevServer::Request take();        // the request, after parse() said Ready
  bool keepAlive() const { return keepAlive_; }
  int errorStatus() const { return errorStatus_; }   // after Failed: 400, 411, 413, ...
  bool takeContinueRequest();       // true once when the client waits for "100 Continue"

  static constexpr qsizetype maxHeadSize = 64 * 1024;
  static constexpr qsizetype maxBodySize = 16 * 1024 * 1024;

private:
  State fail(int status);
  bool parseHead(const QByteArray& head);

  QByteArray buffer_;
  bool haveHead_ = false;
  DevServer::Request current_;
  qsizetype contentLength_ = 0;
  bool keepAlive_ = true;
  bool continueRequested_ = false;
  int errorStatus_ = 0;
};

}  // namespace devserver
