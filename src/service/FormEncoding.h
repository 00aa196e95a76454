#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Form fields and header fields: a field name to a text value. A QMap keeps the names sorted.
using FormFields = QMap<QString, QString>;
using HeaderFields = QMap<QString, QString>;

// A form component: the UTF-8 bytes percent-encoded (upper-case hexadecimal), all but the ASCII
// letters and digits and "-", ".", "_", "~", "/" and "?"; a blank is "%20", never "+".
QByteArray formEscaped(const QString& text);

// The form-encoded body: the fields sorted by name, each "name=value", joined by "&". An empty
// form gives an empty body.
QByteArray formEncodedBody(const FormFields& fields);
