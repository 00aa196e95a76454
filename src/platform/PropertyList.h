#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace platform::PropertyList {

// Reads a property list: XML ("<plist>...") or the text form of strings tables
// ("key" = "value"; with comments). Dictionaries become QVariantMap, arrays QVariantList,
// strings QString, integers qint64, reals double, booleans bool, data QByteArray.
// Nothing when the bytes are not a well-formed property list.
std::optional<QVariant> read(const QByteArray& bytes);

// A strings table: a dictionary whose keys and values are all texts; nothing otherwise.
std::optional<QMap<QString, QString>> readStringsTable(const QByteArray& bytes);

}  // namespace platform::PropertyList
