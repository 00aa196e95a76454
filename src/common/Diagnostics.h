#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>

// Diagnostic output: plain lines on standard output, a fixed marker followed by the value.
// Secret values (the fields "password", "pin", "old_pin", "token" and "otp" at any depth, and
// the header field "Authorization") never reach it.
namespace diagnostics {

inline constexpr const char* mask = "<hidden>";

bool isSecretField(const QString& name);

// Writes one line (a newline is added) and flushes.
void line(const QString& text);

// A copy with the value of every secret field, at any depth, replaced by the mask.
nlohmann::ordered_json masked(const nlohmann::ordered_json& value);

// Form fields or header fields with the secret ones masked, rendered as one line.
QString describeFields(const QMap<QString, QString>& fields);

}  // namespace diagnostics

// One diagnostic line for a JSON reply body under a short name for the exchange.
void printJSON(const QByteArray& body, const QString& name);
