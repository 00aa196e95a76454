/*
 * Splits the text at its separators before decoding the parts, so an escaped "&" or "=" stays
 * inside its name or value.
 */
#include "FormCodec.h"

namespace devserver {

namespace {

QString decodePart(QByteArray part) {
  // Must precede percent-decoding, or a plus sign sent as %2B would become a blank.
  part.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

}  // namespace

QList<QPair<QString, QString>> decodeForm(const QByteArray& encoded) {
  QList<QPair<QString, QString>> fields;
  for (const QByteArray& pair : encoded.split('&')) {
    if (pair.isEmpty()) continue;
    const qsizetype equals = pair.indexOf('=');
    if (equals < 0)
      fields.append({decodePart(pair), QString()});
    else
      fields.append({decodePart(pair.left(equals)), decodePart(pair.mid(equals + 1))});
  }
  return fields;
}

}  // namespace devserver
