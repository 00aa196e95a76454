/*
 * Reads property lists in two syntaxes and gives both back as the same QVariant trees. read()
 * looks at the start of the bytes and picks a side: XML goes through QXmlStreamReader and the
 * recursive readXmlValue and readXmlDict, and anything else through TextParser, a recursive
 * descent over one string and one position. Failure travels up as an empty optional, so a bad
 * value deep inside refuses the whole list. Both sides count open containers against maxDepth.
 * readStringsTable is a stricter check on top of read().
 */
#include "platform/PropertyList.h"

#include <QXmlStreamReader>

namespace platform::PropertyList {

namespace {

// --- XML property lists ---------------------------------------------------------------------

// Each dictionary and array inside another is read by one more level of recursion: `depth` is
// the number of containers open around the value.
std::optional<QVariant> readXmlValue(QXmlStreamReader& xml, int depth);

// Expects the reader on the dict's start tag and leaves it on the matching end tag. Keys and
// values must alternate, and a key given twice keeps its last value.
std::optional<QVariant> readXmlDict(QXmlStreamReader& xml, int depth) {
  QVariantMap map;
  while (xml.readNextStartElement()) {
    if (xml.name() != u"key") return std::nullopt;
    const QString key = xml.readElementText();
    if (!xml.readNextStartElement()) return std::nullopt;
    auto value = readXmlValue(xml, depth + 1);
    if (!value) return std::nullopt;
    map.insert(key, *value);
  }
  // readNextStartElement returns false both at the closing tag and on broken XML; only this check
  // keeps a truncated dictionary from passing as a complete one.
  if (xml.hasError()) return std::nullopt;
  return map;
}

std::optional<QVariant> readXmlValue(QXmlStreamReader& xml, int depth) {
  const auto name = xml.name();
  const bool container = name == u"dict" || name == u"array";
  // The outermost container arrives with depth 0, so 256 nested levels are read and the 257th,
  // arriving with depth 256, is refused.
  if (container && depth >= maxDepth) return std::nullopt;
  if (name == u"dict") return readXmlDict(xml, depth);
  if (name == u"array") {
    QVariantList list;
    while (xml.readNextStartElement()) {
      auto value = readXmlValue(xml, depth + 1);
      if (!value) return std::nullopt;
      list.append(*value);
    }
    if (xml.hasError()) return std::nullopt;
    return list;
  }
  if (name == u"string") return xml.readElementText();
  if (name == u"integer") {
    bool ok = false;
    // Surrounding white space is allowed, but the number must be decimal and fit 64 signed bits:
    // 9223372036854775808 is refused, not wrapped.
    const qint64 n = xml.readElementText().trimmed().toLongLong(&ok);
    return ok ? std::optional<QVariant>(n) : std::nullopt;
  }
  if (name == u"real") {
    bool ok = false;
    const double d = xml.readElementText().trimmed().toDouble(&ok);
    return ok ? std::optional<QVariant>(d) : std::nullopt;
  }
  if (name == u"true" || name == u"false") {
    const bool value = name == u"true";
    // Moves on to the end tag of the element. Otherwise the enclosing loop would meet that end tag
    // next, take it for its own and stop early.
    xml.skipCurrentElement();
    return value;
  }
  // fromBase64 skips characters outside its alphabet, so line breaks and indentation in the data
  // do no harm.
  if (name == u"data") return QByteArray::fromBase64(xml.readElementText().toLatin1());
  // A date stays the text it was written as, and callers cannot tell it from a string.
  if (name == u"date") return xml.readElementText();
  return std::nullopt;
}

std::optional<QVariant> readXml(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  if (!xml.readNextStartElement() || xml.name() != u"plist") return std::nullopt;
  if (!xml.readNextStartElement()) return std::nullopt;
  auto value = readXmlValue(xml, 0);
  if (!value) return std::nullopt;
  while (!xml.atEnd()) xml.readNext();
  // Reading on to the end makes a malformed tail refuse the list. It also catches an error from
  // readElementText in a lone top-level string, which readXmlValue does not test.
  if (xml.hasError()) return std::nullopt;
  return value;
}

// --- Text form: "key" = "value"; --------------------------------------------------------------

class TextParser {
 public:
  explicit TextParser(QString text) : s_(std::move(text)) {}

  // The outer braces are optional. With them, only spaces and comments may follow the closing one;
  // without them, the entries run to the end of the text, and an empty text gives an empty map.
  // Either way the top dictionary counts as the first open container, hence depth 1.
  std::optional<QVariantMap> parseTopLevel() {
    skipSpace();
    if (peek() == u'{') {
      ++i_;
      auto map = parseEntries(u'}', 1);
      skipSpace();
      if (!map || i_ != s_.size()) return std::nullopt;
      return map;
    }
    return parseEntries(QChar(), 1);
  }

 private:
  // Gives a null character at the end, so callers can compare without a bounds check.
  QChar peek() const { return i_ < s_.size() ? s_[i_] : QChar(); }

  void skipSpace() {
    while (i_ < s_.size()) {
      if (s_[i_].isSpace()) {
        ++i_;
      } else if (s_.mid(i_, 2) == u"//") {
        while (i_ < s_.size() && s_[i_] != u'\n') ++i_;
      } else if (s_.mid(i_, 2) == u"/*") {
        const auto end = s_.indexOf(u"*/", i_ + 2);
        if (end < 0) {
          // Moving to the end as well makes callers that only peek, such as the array loop, fail
          // too.
          failed_ = true;
          i_ = s_.size();
        } else {
          i_ = end + 2;
        }
      } else {
        break;
      }
    }
  }

  // The entries of a dictionary that is the `depth`th container from the top, up to `close`
  // (none: the end of the text).
  std::optional<QVariantMap> parseEntries(QChar close, int depth) {
    QVariantMap map;
    for (;;) {
      skipSpace();
      if (failed_) return std::nullopt;
      // Without a closing character the position decides, as a NUL inside the text would look like
      // the end to peek().
      if (close.isNull() ? i_ >= s_.size() : peek() == close) {
        if (!close.isNull()) ++i_;
        return map;
      }
      if (i_ >= s_.size()) return std::nullopt;
      auto key = parseString();
      if (!key) return std::nullopt;
      skipSpace();
      QVariant value = *key;  // "key"; alone maps the key to itself
      if (peek() == u'=') {
        ++i_;
        skipSpace();
        auto v = parseValue(depth);
        if (!v) return std::nullopt;
        value = *v;
        skipSpace();
      }
      if (peek() != u';') return std::nullopt;
      ++i_;
      map.insert(*key, value);
    }
  }

  // A value inside `depth` open containers.
  std::optional<QVariant> parseValue(int depth) {
    if ((peek() == u'{' || peek() == u'(') && depth >= maxDepth) return std::nullopt;
    if (peek() == u'{') {
      ++i_;
      auto map = parseEntries(u'}', depth + 1);
      return map ? std::optional<QVariant>(*map) : std::nullopt;
    }
    if (peek() == u'(') {
      ++i_;
      QVariantList list;
      for (;;) {
        skipSpace();
        // Tested before each element, so "()" is an empty list and "(a, b,)" has two elements.
        if (peek() == u')') {
          ++i_;
          return list;
        }
        auto v = parseValue(depth + 1);
        if (!v) return std::nullopt;
        list.append(*v);
        skipSpace();
        if (peek() == u',') {
          ++i_;
        } else if (peek() != u')') {
          return std::nullopt;
        }
      }
    }
    auto text = parseString();
    return text ? std::optional<QVariant>(*text) : std::nullopt;
  }

  std::optional<QString> parseString() {
    if (peek() == u'"') return parseQuoted();
    const auto start = i_;
    while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || QStringView(u"_$:./-").contains(s_[i_])))
      ++i_;
    if (i_ == start) return std::nullopt;
    return s_.mid(start, i_ - start);
  }

  std::optional<QString> parseQuoted() {
    ++i_;
    QString out;
    while (i_ < s_.size()) {
      const QChar c = s_[i_++];
      if (c == u'"') return out;
      if (c != u'\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      const QChar e = s_[i_++];
      switch (e.unicode()) {
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case 'U':
        case 'u': {
          bool ok = false;
          const uint code = s_.mid(i_, 4).toUInt(&ok, 16);
          // Near the end mid() returns fewer than four characters, which could still parse; the
          // length test refuses them. "\U00e9" gives é, and a character beyond 16 bits takes two
          // escapes, one for each surrogate.
          if (!ok || i_ + 4 > s_.size()) return std::nullopt;
          out += QChar(static_cast<char16_t>(code));
          i_ += 4;
          break;
        }
        default: out += e;
      }
    }
    return std::nullopt;
  }

  QString s_;
  qsizetype i_ = 0;
  bool failed_ = false;
};

}  // namespace

std::optional<QVariant> read(const QByteArray& bytes) {
  const QByteArray head = bytes.left(256).trimmed();
  if (head.startsWith("<?xml") || head.startsWith("<plist") || head.startsWith("<!DOCTYPE"))
    return readXml(bytes);
  QString text = QString::fromUtf8(bytes);
  // A byte order mark still in front is neither a space nor part of a word, and would fail the
  // first key.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  auto map = TextParser(text).parseTopLevel();
  if (!map) return std::nullopt;
  return *map;
}

std::optional<QMap<QString, QString>> readStringsTable(const QByteArray& bytes) {
  auto value = read(bytes);
  // The type is checked first because toMap() on another type gives an empty map, which would pass
  // for an empty table.
  if (!value || value->typeId() != QMetaType::QVariantMap) return std::nullopt;
  QMap<QString, QString> table;
  const QVariantMap map = value->toMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    if (it.value().typeId() != QMetaType::QString) return std::nullopt;
    table.insert(it.key(), it.value().toString());
  }
  return table;
}

}  // namespace platform::PropertyList
