#pragma once

#include "ServiceState.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace devserver {

// The service's state as a JSON document, and back. Decoding checks every member, so a damaged
// or foreign file is refused as a whole rather than half read.
QByteArray encodeState(const ServiceState& state);
std::optional<ServiceState> decodeState(const QByteArray& bytes, QString* error);

// The file that keeps the service's state from one run of the server to the next. It is
// replaced atomically and readable by its owner only (it holds session tokens).
class StateFile {
 public:
  explicit StateFile(QString path) : path_(std::move(path)) {}

  const QString& path() const { return path_; }
  // Reads the file into `state`; a missing file leaves the state empty. A file that cannot be
  // read or decoded is left as it is, and the reason is given.
  bool load(ServiceState& state, QString* error);
  // Writes the state when it differs from what the file holds.
  bool save(const ServiceState& state, QString* error);
  // Moves the file out of the way, to "<file>.old.N" with N one more than the highest of those
  // that exist, so that no earlier copy is ever overwritten, and gives the name it was given
  // (empty when there was no file). False when it could not be moved; the reason is given.
  bool keepAside(QString* kept, QString* error) const;

 private:
  QString path_;
  QByteArray written_;
};

}  // namespace devserver
