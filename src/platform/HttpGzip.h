#pragma once

#include <QByteArray>
#include <optional>

namespace platform {

// The content of a gzip-encoded HTTP body; nothing when it is not valid gzip data (or the
// system's zlib cannot be loaded).
std::optional<QByteArray> gunzip(const QByteArray& encoded);

}  // namespace platform
