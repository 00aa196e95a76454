#pragma once

#include <QFile>

// Whether this process has mapped a file whose path holds `library`.
inline bool isMapped(const char* library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}
