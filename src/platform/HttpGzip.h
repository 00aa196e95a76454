#pragma once

#include <QByteArray>
#include <variant>

namespace platform {

enum class GunzipError {
  invalid,   // not valid gzip data (or the system's zlib could not be set up)
  tooLarge,  // the content passes the given limit
};

// The content of a gzip-encoded HTTP body, inflated no further than `maxBytes`.
std::variant<QByteArray, GunzipError> gunzip(const QByteArray& encoded, qsizetype maxBytes);

}  // namespace platform
