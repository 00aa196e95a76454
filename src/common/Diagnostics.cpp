/*
 * Writes reply bodies and field maps to standard output as single lines, with secret values
 * replaced first. printJSON takes a body through a fixed order: structural check, parse, test for
 * an object, masking, rendering, cutting. Masking works on the parsed value and not on text, so it
 * must come before rendering. describeFields builds a JSON object from its map to share the same
 * masking.
 */
#include "common/Diagnostics.h"

#include "common/JsonText.h"

#include <cstdio>

namespace diagnostics {

bool isSecretField(const QString& name) {
  static const QStringList secrets{"password", "pin", "old_pin", "token", "otp"};
  // HTTP header names ignore case, so "authorization" matches too; the other names must match
  // exactly.
  return secrets.contains(name) || name.compare(u"Authorization", Qt::CaseInsensitive) == 0;
}

void line(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // Writing by length keeps a NUL inside the text from ending the line early, and the flush brings
  // the line out at once even when the output is a pipe.
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

nlohmann::ordered_json masked(const nlohmann::ordered_json& value) {
  if (value.is_object()) {
    nlohmann::ordered_json copy = nlohmann::ordered_json::object();
    for (const auto& [key, member] : value.items()) {
      // A secret member is replaced whole, whatever its type, without descending into it:
      // {"pin":[1,2]} becomes {"pin":"<hidden>"}.
      copy[key] = isSecretField(QString::fromStdString(key)) ? nlohmann::ordered_json(mask)
                                                             : masked(member);
    }
    return copy;
  }
  if (value.is_array()) {
    nlohmann::ordered_json copy = nlohmann::ordered_json::array();
    for (const auto& element : value) copy.push_back(masked(element));
    return copy;
  }
  return value;
}

QString describeFields(const QMap<QString, QString>& fields) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (auto it = fields.cbegin(); it != fields.cend(); ++it)
    object[it.key().toStdString()] = it.value().toStdString();
  // An indent of -1 puts everything on one line, with line breaks inside values escaped. By
  // default dump() throws on invalid UTF-8; the `replace` handler substitutes a replacement
  // character instead.
  return QString::fromStdString(masked(object).dump(-1, ' ', false,
                                                    nlohmann::json::error_handler_t::replace));
}

}  // namespace diagnostics

void printJSON(const QByteArray& body, const QString& name) {
  // Too deep a reply is never parsed, so neither the masking nor the rendering recurses
  // without bound.
  if (auto problem = jsontext::structuralProblem(body)) {
    diagnostics::line(QStringLiteral("JSON Serialization Error - ") + *problem);
    return;
  }
  nlohmann::ordered_json parsed;
  try {
    parsed = nlohmann::ordered_json::parse(body.constBegin(), body.constEnd());
  } catch (const nlohmann::json::exception& error) {
    diagnostics::line(QStringLiteral("JSON Serialization Error - ") +
                      jsontext::parseErrorText(error));
    return;
  }
  // Arrays and bare scalars are valid JSON but end here, and their content is not printed.
  if (!parsed.is_object()) {
    diagnostics::line(QStringLiteral("Given JSON is not a valid dictionary object."));
    return;
  }
  const std::string rendered =
      diagnostics::masked(parsed).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  diagnostics::line(u' ' + name + QStringLiteral(" JSON: ") +
                    jsontext::bounded(QString::fromStdString(rendered), body.size()));
}
