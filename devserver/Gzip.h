#pragma once

#include <QByteArray>

namespace devserver {

// The bytes as a gzip stream (RFC 1952), for replies sent with "Content-Encoding: gzip".
QByteArray gzipEncode(const QByteArray& data);

}  // namespace devserver
