#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// Strict reading of the service's JSON replies into records. A record reads as a whole or not
// at all: a required key must be present, not null and of its type; an optional key may be
// missing or null; keys a record does not name are ignored. Whole numbers must fit a signed
// 64-bit integer (200.0 and 2e2 read as 200, 200.5 does not), texts are JSON strings only and
// Bools only true or false.
namespace decoding {

using Value = nlohmann::json;

// Why a reply could not be read: the key's path from the reply's root and what was wrong.
struct DecodingError {
  enum class Reason { notJSON, missing, null, wrongType };
  Reason reason = Reason::notJSON;
  std::string path;      // "data.pin_protection.time"; empty for the root
  std::string expected;  // "a whole number", "text", "an object"...
  std::string found;     // what stood there instead
  std::string detail;    // the parser's message when the body is not JSON

  QString description() const;
};

// Parses a reply body. Numbers written with a fraction or an exponent whose value is a whole
// number that fits 64 bits are kept as whole numbers, decided on the digits as written.
std::variant<Value, DecodingError> parse(const QByteArray& body);

// The path of a member or an element below `parent`.
std::string member(const std::string& parent, const char* key);
std::string element(const std::string& parent, size_t index);

// Reading failures travel as this exception inside the readers only; decode() turns them into
// a DecodingError.
struct Failure {
  DecodingError error;
};

// One JSON object being read as a record.
class ObjectReader {
 public:
  ObjectReader(const Value& value, std::string path);

  template <class T>
  T required(const char* key) const;
  template <class T>
  std::optional<T> optional(const char* key) const;

 private:
  const Value* find(const char* key) const;
  const Value& object_;
  std::string path_;
};

// How each kind of field reads.
template <class T>
struct Reader;

template <>
struct Reader<qint64> {
  static qint64 read(const Value& value, const std::string& path);
};
template <>
struct Reader<QString> {
  static QString read(const Value& value, const std::string& path);
};
template <>
struct Reader<bool> {
  static bool read(const Value& value, const std::string& path);
};
template <class T>
struct Reader<std::vector<T>> {
  static std::vector<T> read(const Value& value, const std::string& path);
};
// Records: a type with `static T fromJSON(const ObjectReader&)`.
template <class T>
struct Reader {
  static T read(const Value& value, const std::string& path) {
    return T::fromJSON(ObjectReader(value, path));
  }
};

[[noreturn]] void fail(DecodingError::Reason reason, const std::string& path,
                       const std::string& expected, const Value* found);
const char* kindOf(const Value& value);

template <class T>
std::vector<T> Reader<std::vector<T>>::read(const Value& value, const std::string& path) {
  if (!value.is_array()) fail(DecodingError::Reason::wrongType, path, "an array", &value);
  std::vector<T> list;
  list.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string at = element(path, i);
    if (value[i].is_null()) fail(DecodingError::Reason::null, at, "a value", nullptr);
    list.push_back(Reader<T>::read(value[i], at));
  }
  return list;
}

template <class T>
T ObjectReader::required(const char* key) const {
  const std::string at = member(path_, key);
  const Value* value = find(key);
  if (!value) fail(DecodingError::Reason::missing, at, {}, nullptr);
  if (value->is_null()) fail(DecodingError::Reason::null, at, {}, nullptr);
  return Reader<T>::read(*value, at);
}

template <class T>
std::optional<T> ObjectReader::optional(const char* key) const {
  const Value* value = find(key);
  if (!value || value->is_null()) return std::nullopt;
  return Reader<T>::read(*value, member(path_, key));
}

// Reads a whole reply body as T: the record, or why it could not be read.
template <class T>
std::variant<T, DecodingError> decode(const QByteArray& body) {
  auto parsed = parse(body);
  if (auto* error = std::get_if<DecodingError>(&parsed)) return *error;
  try {
    return Reader<T>::read(std::get<Value>(parsed), std::string());
  } catch (const Failure& failure) {
    return failure.error;
  }
}

// The same for a body that may be missing (a missing body cannot be read).
template <class T>
std::variant<T, DecodingError> decode(const std::optional<QByteArray>& body) {
  if (!body) {
    DecodingError error;
    error.detail = "there is no reply body";
    return error;
  }
  return decode<T>(*body);
}

// A record's text for diagnostic lines: "Name(field: value, ...)", in the order given, with the
// values of secret fields ("pin", "otp", "token"...) masked.
class RecordText {
 public:
  explicit RecordText(const char* name) : text_(QString::fromLatin1(name) + u'(') {}
  RecordText& field(const char* name, const QString& value);
  RecordText& field(const char* name, qint64 value);
  RecordText& field(const char* name, bool value);
  RecordText& field(const char* name, const std::vector<QString>& value);
  template <class T>
  RecordText& field(const char* name, const std::optional<T>& value) {
    if (!value) return raw(name, QStringLiteral("nil"));
    return field(name, *value);
  }
  // A nested record (anything with description()).
  template <class T>
  RecordText& record(const char* name, const std::optional<T>& value) {
    return raw(name, value ? value->description() : QStringLiteral("nil"));
  }
  template <class T>
  RecordText& records(const char* name, const std::vector<T>& values) {
    QStringList texts;
    for (const T& value : values) texts.append(value.description());
    return raw(name, u'[' + texts.join(QStringLiteral(", ")) + u']');
  }
  RecordText& raw(const char* name, const QString& text);
  QString done() const { return text_ + u')'; }

 private:
  QString text_;
  bool first_ = true;
};

}  // namespace decoding
