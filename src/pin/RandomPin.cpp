#include "pin/RandomPin.h"

#include <QRandomGenerator>
#include <limits>

namespace {

// A uniform draw from [low, high], rejecting the top values that would favour some results.
quint32 uniformDraw(quint32 low, quint32 high) {
  const quint64 span = quint64(high) - low + 1;
  const quint64 range = quint64(std::numeric_limits<quint32>::max()) + 1;
  const quint64 limit = range - range % span;
  quint64 value = 0;
  do {
    value = QRandomGenerator::system()->generate();
  } while (value >= limit);
  return low + quint32(value % span);
}

}  // namespace

QString generateRandomPin() {
  QString pin = QString::number(uniformDraw(1, 9));
  for (int i = 1; i < 6; ++i) pin += QString::number(uniformDraw(0, 9));
  return pin;
}
