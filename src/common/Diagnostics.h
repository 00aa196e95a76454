#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Diagnostic output: plain lines on standard output, a fixed marker followed by the value.
// Secret values (the fields "password", "pin", "old_pin", "token" and "otp" at any depth, and
// the header field "Authorization") never reach it.
namespace diagnostics {

inline constexpr const char* mask = "<hidden>";

// The line of "=" written after a reply that could not be decoded into its record.
inline const QString decodeErrorLine =
    QStringLiteral("============== Error while decoding the model response ===================");

bool isSecretField(const QString& name);

// Writes one line (a newline is added) and flushes.
void line(const QString& text);

// Form fields or header fields with the secret ones masked, rendered as one line.
QString describeFields(const QMap<QString, QString>& fields);

}  // namespace diagnostics

// One diagnostic line for a JSON reply body under a short name for the exchange. Its time is
// linear in the body's size, whatever the body's shape.
void printJSON(const QByteArray& body, const QString& name);
