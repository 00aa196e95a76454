#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// The limits every reading of a reply body keeps, whatever the service sends: a JSON text is
// read only when it holds no NUL byte and nests no deeper than `maxDepth` arrays and objects,
// so that no later step (parsing, masking, printing, decoding) works without bound.
namespace jsontext {

inline constexpr int maxDepth = 256;

// Longest text of a reply that one diagnostic line carries.
inline constexpr qsizetype maxLineLength = 2000;

// Why the body may not be parsed at all (a NUL byte, nesting deeper than `maxDepth`); nothing
// when it may. One pass over the bytes, without recursion.
std::optional<QString> structuralProblem(const QByteArray& body);

// Why the body is not one JSON value (a bare scalar allowed) with nothing but white space
// around it; nothing when it is.
std::optional<QString> notJSONReason(const QByteArray& body);

// A parser's error message without the part that quotes what it had read, which may be a
// secret of the reply.
QString parseErrorText(const std::exception& error);

// The text cut to `maxLineLength` characters, with the full size of the body it came from
// noted; unchanged when it is short enough.
QString bounded(const QString& text, qsizetype bodyBytes);

}  // namespace jsontext
