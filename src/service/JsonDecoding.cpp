/*
 * Turns a reply body into checked JSON values and words what went wrong. parse() has the body's
 * structure checked, then builds the document through StrictDocument, which uses wholeNumber to
 * store numbers such as 2e2 as integers. The header's templates walk that document with
 * ObjectReader and the readers here, extending the key path through member and element on the way
 * down. The first mismatch throws Failure from fail(), which decode() catches, so the readers
 * belong beneath decode(). RecordText goes the other way and writes records as diagnostic text,
 * with secret fields masked.
 */
#include "service/JsonDecoding.h"

#include "common/Diagnostics.h"
#include "common/JsonText.h"

#include <limits>

namespace decoding {

namespace {

// The value of a number written with a fraction or an exponent, when it is a whole number that
// fits a signed 64-bit integer; decided on the digits, so no rounding is involved.
std::optional<qint64> wholeNumber(const std::string& text) {
  // The number is held as a run of digits and a power of ten: "200.0" becomes "2000" with scale
  // -1, and "2e2" becomes "2" with scale 2.
  size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  std::string digits;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
    digits += text[at++];
  long long scale = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      digits += text[at++];
      --scale;
    }
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
      negativeExponent = text[at++] == '-';
    long long exponent = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      // The exponent stops growing after six digits, so a very long one cannot overflow; the
      // remaining digits are still consumed.
      if (exponent < 100000) exponent = exponent * 10 + (text[at] - '0');
      ++at;
    }
    scale += negativeExponent ? -exponent : exponent;
  }
  // Leftover characters mean the text was not a plain number, and the caller keeps the
  // floating-point value.
  if (at != text.size()) return std::nullopt;

  const size_t firstSignificant = digits.find_first_not_of('0');
  // Zero in any spelling, "-0.0" and "0e9" included, has no significant digit and ends here.
  if (firstSignificant == std::string::npos) return 0;
  digits.erase(0, firstSignificant);
  if (scale < 0) {
    const size_t trailingZeros = digits.size() - digits.find_last_not_of('0') - 1;
    // A negative scale may only remove zeros. "200.0" has three trailing zeros and drops one,
    // giving 200; "200.5" has none to drop and is not whole.
    if (static_cast<long long>(trailingZeros) < -scale) return std::nullopt;
    digits.erase(digits.size() - static_cast<size_t>(-scale));
  } else {
    // Tested before the zeros are appended, so a huge exponent does not build a huge string.
    // "1e18" has 19 digits and goes on; "1e19" would have 20 and is turned down.
    if (static_cast<long long>(digits.size()) + scale > 19) return std::nullopt;
    digits.append(static_cast<size_t>(scale), '0');
  }
  if (digits.size() > 19) return std::nullopt;
  unsigned long long magnitude = 0;
  for (char digit : digits) {
    const auto next = static_cast<unsigned long long>(digit - '0');
    if (magnitude > (std::numeric_limits<unsigned long long>::max() - next) / 10)
      return std::nullopt;
    magnitude = magnitude * 10 + next;
  }
  // Nineteen digits can still exceed the signed range, so the magnitude is compared with
  // 9223372036854775807.
  constexpr auto largest = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
  if (!negative) {
    if (magnitude > largest) return std::nullopt;
    return static_cast<qint64>(magnitude);
  }
  if (magnitude > largest + 1) return std::nullopt;
  // The smallest value has a magnitude one above the largest positive one, so it cannot be made by
  // negating a qint64 and is returned directly.
  if (magnitude == largest + 1) return std::numeric_limits<qint64>::min();
  return -static_cast<qint64>(magnitude);
}

// The standard document builder, except that whole numbers written with a fraction or an
// exponent become whole numbers.
class StrictDocument : public nlohmann::detail::json_sax_dom_parser<Value> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<Value>;
  // The `true` makes the base builder throw on a syntax error, which the catch in parse() relies
  // on.
  explicit StrictDocument(Value& document) : Base(document, true) {}

  // This hides the base method rather than overriding it; it is called because sax_parse is given
  // a StrictDocument itself. The parser also sends integers too long for 64 bits here, and those
  // stay floating-point.
  bool number_float(Value::number_float_t value, const Value::string_t& text) {
    if (auto whole = wholeNumber(text)) return Base::number_integer(*whole);
    return Base::number_float(value, text);
  }
};

QString quoted(const std::string& path) {
  return path.empty() ? QStringLiteral("the reply") : u'"' + QString::fromStdString(path) + u'"';
}

}  // namespace

QString DecodingError::description() const {
  switch (reason) {
    case Reason::notJSON:
      return QStringLiteral("the reply is not JSON: ") + QString::fromStdString(detail);
    case Reason::missing:
      return QStringLiteral("the key %1 is missing").arg(quoted(path));
    case Reason::null:
      return QStringLiteral("the key %1 is null").arg(quoted(path));
    case Reason::wrongType:
      // Reads, for instance: the value at "data.time" should be text but is a whole number.
      return QStringLiteral("%1 should be %2 but is %3")
          .arg(path.empty() ? QStringLiteral("the reply")
                            : QStringLiteral("the value at ") + quoted(path),
               QString::fromStdString(expected), QString::fromStdString(found));
  }
  return {};
}

std::variant<Value, DecodingError> parse(const QByteArray& body) {
  // Runs before the parser, so a body it objects to is never parsed. The error's reason is already
  // notJSON by default; only the detail is filled in.
  if (auto problem = jsontext::structuralProblem(body)) {
    DecodingError error;
    error.detail = problem->toStdString();
    return error;
  }
  Value root;
  StrictDocument document(root);
  try {
    Value::sax_parse(body.constBegin(), body.constEnd(), &document);
  } catch (const nlohmann::json::exception& exception) {
    DecodingError error;
    error.detail = jsontext::parseErrorText(exception).toStdString();
    return error;
  }
  return root;
}

// A key directly under the root gets no leading dot: "data", then "data.time" below it.
std::string member(const std::string& parent, const char* key) {
  return parent.empty() ? std::string(key) : parent + '.' + key;
}

std::string element(const std::string& parent, size_t index) {
  return parent + '[' + std::to_string(index) + ']';
}

// The wording completes the "but is ..." of DecodingError::description().
const char* kindOf(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return "a Bool";
    case Value::value_t::number_integer:
      return "a whole number";
    case Value::value_t::number_unsigned:
      // Values above the signed maximum are named apart, since Reader<qint64> turns them down
      // although they are whole.
      return value.get<Value::number_unsigned_t>() >
                     static_cast<Value::number_unsigned_t>(std::numeric_limits<qint64>::max())
                 ? "a whole number beyond 64 bits"
                 : "a whole number";
    case Value::value_t::number_float:
      return "a number that is not a whole 64-bit number";
    case Value::value_t::string:
      return "text";
    case Value::value_t::array:
      return "an array";
    case Value::value_t::object:
      return "an object";
    default:
      return "another value";
  }
}

// `found` may be null, as for a missing key; the error's `found` text then stays empty.
void fail(DecodingError::Reason reason, const std::string& path, const std::string& expected,
          const Value* found) {
  DecodingError error;
  error.reason = reason;
  error.path = path;
  error.expected = expected;
  if (found) error.found = kindOf(*found);
  throw Failure{error};
}

// The reader keeps a reference to `value`, so the parsed document must outlive it. Checking for an
// object here means fromJSON and find() never meet another kind.
ObjectReader::ObjectReader(const Value& value, std::string path)
    : object_(value), path_(std::move(path)) {
  if (!value.is_object()) fail(DecodingError::Reason::wrongType, path_, "an object", &value);
}

const Value* ObjectReader::find(const char* key) const {
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

qint64 Reader<qint64>::read(const Value& value, const std::string& path) {
  // The unsigned test has to come first, because is_number_integer() is also true for unsigned
  // values and would let one beyond the signed range through. Such a value falls out of this
  // branch to fail().
  if (value.is_number_unsigned()) {
    const auto number = value.get<Value::number_unsigned_t>();
    if (number <= static_cast<Value::number_unsigned_t>(std::numeric_limits<qint64>::max()))
      return static_cast<qint64>(number);
  } else if (value.is_number_integer()) {
    return value.get<Value::number_integer_t>();
  }
  fail(DecodingError::Reason::wrongType, path, "a whole number", &value);
}

QString Reader<QString>::read(const Value& value, const std::string& path) {
  if (!value.is_string()) fail(DecodingError::Reason::wrongType, path, "text", &value);
  return QString::fromStdString(value.get_ref<const std::string&>());
}

bool Reader<bool>::read(const Value& value, const std::string& path) {
  // The numbers 0 and 1 and the text "true" are turned down too.
  if (!value.is_boolean()) fail(DecodingError::Reason::wrongType, path, "true or false", &value);
  return value.get<bool>();
}

// Every field passes through here, so masking is decided by the name alone and covers whatever the
// text holds: a list, a nested record, or the "nil" of an absent value.
RecordText& RecordText::raw(const char* name, const QString& text) {
  if (!first_) text_ += QStringLiteral(", ");
  first_ = false;
  text_ += QString::fromLatin1(name) + QStringLiteral(": ") +
           (diagnostics::isSecretField(QString::fromLatin1(name))
                ? QString::fromLatin1(diagnostics::mask)
                : text);
  return *this;
}

RecordText& RecordText::field(const char* name, const QString& value) {
  return raw(name, u'"' + value + u'"');
}

RecordText& RecordText::field(const char* name, qint64 value) {
  return raw(name, QString::number(value));
}

RecordText& RecordText::field(const char* name, bool value) {
  return raw(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

// Two texts a and b give ["a", "b"], and an empty list gives [].
RecordText& RecordText::field(const char* name, const std::vector<QString>& value) {
  QStringList quotedTexts;
  for (const QString& text : value) quotedTexts.append(u'"' + text + u'"');
  return raw(name, u'[' + quotedTexts.join(QStringLiteral(", ")) + u']');
}

}  // namespace decoding
