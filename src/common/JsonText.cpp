/*
 * Judges a reply body before it is parsed and shortens the texts made from it for diagnostic
 * lines. structuralProblem only follows nesting and string boundaries; grammar is left to the
 * parser, which notJSONReason calls once that scan has passed.
 */
#include "common/JsonText.h"

#include <nlohmann/json.hpp>

namespace jsontext {

std::optional<QString> structuralProblem(const QByteArray& body) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  // Working on bytes is enough: in UTF-8, the bytes of a multi-byte character never equal a quote,
  // backslash or bracket.
  for (const char byte : body) {
    if (byte == '\0') return QStringLiteral("the reply holds a NUL byte");
    if (inString) {
      // The byte after a backslash is skipped, so in "a\"[" the inner quote does not end the
      // string and the bracket is not counted.
      if (escaped) {
        escaped = false;
      } else if (byte == '\\') {
        escaped = true;
      } else if (byte == '"') {
        inString = false;
      }
      continue;
    }
    switch (byte) {
      case '"':
        inString = true;
        break;
      case '{':
      case '[':
        // 256 open levels pass; the 257th opening bracket ends the scan.
        if (++depth > maxDepth)
          return QStringLiteral("the reply nests deeper than %1 levels").arg(maxDepth);
        break;
      case '}':
      case ']':
        --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<QString> notJSONReason(const QByteArray& body) {
  if (auto problem = structuralProblem(body)) return problem;
  if (!nlohmann::json::accept(body.constBegin(), body.constEnd()))
    return QStringLiteral("the reply is not JSON");
  return std::nullopt;
}

QString parseErrorText(const std::exception& error) {
  const QString text = QString::fromUtf8(error.what());
  qsizetype quote = text.indexOf(QStringLiteral("; last read:"));
  // Without the "last read" part, the message is cut at its first single quote.
  if (quote < 0) quote = text.indexOf(u'\'');
  return quote < 0 ? text : text.left(quote).trimmed();
}

QString bounded(const QString& text, qsizetype bodyBytes) {
  if (text.size() <= maxLineLength) return text;
  qsizetype cut = maxLineLength;
  // Never half of a surrogate pair.
  if (text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QStringLiteral("... (cut; the reply has %1 bytes)").arg(bodyBytes);
}

}  // namespace jsontext
