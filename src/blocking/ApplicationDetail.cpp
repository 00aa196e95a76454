/*
 * Builds the diagnostic text with one arg call, so a "%1" inside a name stays as it is.
 */
#include "blocking/ApplicationDetail.h"

QString ApplicationDetail::description() const {
  return QStringLiteral("ApplicationDetail(icon: %1, name: \"%2\", state: %3)")
      .arg(icon.isNull() ? QStringLiteral("none") : QStringLiteral("present"), name,
           state ? QStringLiteral("true") : QStringLiteral("false"));
}
