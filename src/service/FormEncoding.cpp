#include "service/FormEncoding.h"

QByteArray formEscaped(const QString& text) {
  // Letters, digits and "-._~" stay as they are by default.
  return text.toUtf8().toPercentEncoding("/?");
}

QByteArray formEncodedBody(const FormFields& fields) {
  QByteArray body;
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    if (!body.isEmpty()) body += '&';
    body += formEscaped(it.key()) + '=' + formEscaped(it.value());
  }
  return body;
}
