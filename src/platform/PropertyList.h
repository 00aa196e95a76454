#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace platform::PropertyList {

// The deepest nesting of dictionaries and arrays read. Each level is read by one more level of
// recursion, so a list nested deeper (a crafted Info.plist of an application in the applications
// folder, say) is refused as it reaches this level, before the stack runs out.
inline constexpr int maxDepth = 256;

// Reads a property list: XML ("<plist>...") or the text form of strings tables
// ("key" = "value"; with comments). Dictionaries become QVariantMap, arrays QVariantList,
// strings QString, integers qint64, reals double, booleans bool, data QByteArray.
// Nothing when the bytes are not a well-formed property list or nest dictionaries and arrays
// deeper than maxDepth.
std::optional<QVariant> read(const QByteArray& bytes);

// A strings table: a dictionary whose keys and values are all texts; nothing otherwise.
std::optional<QMap<QString, QString>> readStringsTable(const QByteArray& bytes);

}  // namespace platform::PropertyList
