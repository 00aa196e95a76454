#include "hostsim/XmlCheck.h"

#include "hostsim/StateFiles.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace trevlin::hostsim {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Bytes from 0x80 on belong to non-ASCII letters, which XML allows in names; the encoding
// itself is checked once for the whole document.
bool isNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0x80;
}

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Every character is one XML allows; in UTF-8, every sequence is also well formed (no overlong
// forms, no surrogates).
bool hasOnlyXmlChars(std::string_view text, bool utf8) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80 || !utf8) {
      if (lead < 0x20 && !isXmlChar(lead)) return false;
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = statefiles::utf8Sequence(text.substr(i), c);
    if (length == 0 || !isXmlChar(c)) return false;
    i += length;
  }
  return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool document(std::string_view rootName) {
    skip("\xEF\xBB\xBF");
    bool utf8 = true;
    if (lookingAt("<?xml") && (i_ + 5 == s_.size() || !isNameChar(s_[i_ + 5]))) {
      i_ += 5;
      if (!xmlDeclaration(utf8)) return false;
    }
    if (!hasOnlyXmlChars(s_, utf8)) return false;
    bool doctypeSeen = false;
    for (;;) {
      if (skipMisc()) continue;
      if (failed_) return false;
      if (!skip("<!DOCTYPE")) break;
      if (doctypeSeen || !doctype()) return false;
      doctypeSeen = true;
    }
    if (!rootElement(rootName)) return false;
    while (skipMisc()) {
    }
    return !failed_ && atEnd();
  }

 private:
  bool atEnd() const { return i_ >= s_.size(); }
  char peek() const { return atEnd() ? '\0' : s_[i_]; }
  bool lookingAt(std::string_view text) const { return s_.substr(i_, text.size()) == text; }
  bool skip(std::string_view text) {
    if (!lookingAt(text)) return false;
    i_ += text.size();
    return true;
  }
  bool skipSpace() {
    const std::size_t start = i_;
    while (!atEnd() && isSpace(s_[i_])) ++i_;
    return i_ > start;
  }
  // Moves past the next `text`; false when it does not come.
  bool skipPast(std::string_view text) {
    const std::size_t at = s_.find(text, i_);
    if (at == std::string_view::npos) return false;
    i_ = at + text.size();
    return true;
  }

  // A name as XML has it (colons included); empty when none starts here.
  std::string_view name() {
    const std::size_t start = i_;
    if (atEnd() || !(isNameStart(s_[i_]) || s_[i_] == ':')) return {};
    while (!atEnd() && (isNameChar(s_[i_]) || s_[i_] == ':')) ++i_;
    return s_.substr(start, i_ - start);
  }

  // A name as namespaces have it: a local name, with at most one prefix before it.
  static bool splitQName(std::string_view qname, std::string_view& prefix,
                         std::string_view& local) {
    const std::size_t colon = qname.find(':');
    if (colon == std::string_view::npos) {
      prefix = {};
      local = qname;
      return !qname.empty();
    }
    prefix = qname.substr(0, colon);
    local = qname.substr(colon + 1);
    return !prefix.empty() && !local.empty() && local.find(':') == std::string_view::npos &&
           isNameStart(local.front());
  }

  bool quoted(std::string_view& value) {
    const char quote = peek();
    if (quote != '"' && quote != '\'') return false;
    const std::size_t end = s_.find(quote, i_ + 1);
    if (end == std::string_view::npos) return false;
    value = s_.substr(i_ + 1, end - i_ - 1);
    i_ = end + 1;
    return true;
  }

  // Eq ::= S? '=' S?
  bool equalsSign() {
    skipSpace();
    if (!skip("=")) return false;
    skipSpace();
    return true;
  }

  // The rest of "<?xml ... ?>": the version, then optionally the encoding and standalone.
  bool xmlDeclaration(bool& utf8) {
    std::string_view value;
    if (!skipSpace() || !skip("version") || !equalsSign() || !quoted(value) || value != "1.0")
      return false;
    bool spaced = skipSpace();
    if (spaced && skip("encoding")) {
      if (!equalsSign() || !quoted(value) || value.empty() || !isNameStart(value.front()))
        return false;
      for (const char c : value) {
        if (!isAsciiLetterOrDigit(c) && c != '.' && c != '_' && c != '-') return false;
      }
      const std::string_view family = value.substr(0, 3);
      if (equalsIgnoringCase(family, "utf") || equalsIgnoringCase(family, "ucs")) {
        // Only the 8-bit form of Unicode can be read byte by byte.
        if (!equalsIgnoringCase(value, "utf-8") && !equalsIgnoringCase(value, "utf8")) return false;
      } else {
        utf8 = false;
      }
      spaced = skipSpace();
    }
    if (spaced && skip("standalone")) {
      if (!equalsSign() || !quoted(value) || (value != "yes" && value != "no")) return false;
      standalone_ = value == "yes";
      skipSpace();
    }
    return skip("?>");
  }

  // A comment, a processing instruction or white space; false when none is here (or, with
  // failed_ set, when one is broken).
  bool skipMisc() {
    if (skipSpace()) return true;
    if (skip("<!--")) {
      if (!comment()) failed_ = true;
      return !failed_;
    }
    if (skip("<?")) {
      if (!processingInstruction()) failed_ = true;
      return !failed_;
    }
    return false;
  }

  // After "<!--": no "--" inside, ended by "-->".
  bool comment() {
    const std::size_t dashes = s_.find("--", i_);
    if (dashes == std::string_view::npos || s_.substr(dashes, 3) != "-->") return false;
    i_ = dashes + 3;
    return true;
  }

  // After "<?": a target other than the reserved "xml" (and, with namespaces, without a
  // colon), then anything up to "?>".
  bool processingInstruction() {
    const std::string_view target = name();
    if (target.empty() || equalsIgnoringCase(target, "xml") ||
        target.find(':') != std::string_view::npos)
      return false;
    if (skip("?>")) return true;
    return skipSpace() && skipPast("?>");
  }

  // After "<!DOCTYPE": the root's name, an optional external identifier and internal subset.
  bool doctype() {
    if (!skipSpace() || name().empty()) return false;
    std::string_view literal;
    const bool spaced = skipSpace();
    if (spaced && (lookingAt("SYSTEM") || lookingAt("PUBLIC"))) {
      const bool isPublic = skip("PUBLIC");
      if (!isPublic) skip("SYSTEM");
      if (!skipSpace() || !quoted(literal)) return false;
      if (isPublic) {
        constexpr std::string_view publicIdPunctuation = " \r\n-'()+,./:=?;!*#@$_%";
        for (const char c : literal) {
          if (!isAsciiLetterOrDigit(c) && publicIdPunctuation.find(c) == std::string_view::npos)
            return false;
        }
        if (!skipSpace() || !quoted(literal)) return false;
      }
      externalSubset_ = true;
      skipSpace();
    }
    if (skip("[")) {
      if (!internalSubset()) return false;
      skipSpace();
    }
    return skip(">");
  }

  // Up to and past the "]" that closes the internal subset. Only the names of the general
  // entities it declares are kept; the declarations are otherwise only skipped.
  bool internalSubset() {
    for (;;) {
      if (skipMisc()) continue;
      if (failed_ || atEnd()) return false;
      if (skip("]")) return true;
      if (skip("%")) {
        if (name().empty() || !skip(";")) return false;
        parameterEntityReference_ = true;
        continue;
      }
      if (skip("<!ENTITY")) {
        if (!skipSpace()) return false;
        const bool parameter = skip("%");
        if (parameter && !skipSpace()) return false;
        const std::string_view entity = name();
        if (entity.empty() || !skipSpace()) return false;
        if (!parameter) declaredEntities_.emplace_back(entity);
      } else if (!skip("<!ELEMENT") && !skip("<!ATTLIST") && !skip("<!NOTATION")) {
        return false;
      }
      if (!restOfDeclaration()) return false;
    }
  }

  // Up to and past the ">" that ends a markup declaration, quoted literals skipped whole.
  bool restOfDeclaration() {
    std::string_view literal;
    while (!atEnd()) {
      const char c = peek();
      if (c == '"' || c == '\'') {
        if (!quoted(literal)) return false;
      } else {
        ++i_;
        if (c == '>') return true;
      }
    }
    return false;
  }

  // After "&": a character reference to a character XML allows, or an entity reference.
  bool reference() {
    if (skip("#")) {
      const bool hex = skip("x");
      char32_t value = 0;
      std::size_t digits = 0;
      for (; !atEnd() && s_[i_] != ';'; ++i_, ++digits) {
        const char c = s_[i_];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
        if (value > 0x10FFFF) return false;
      }
      return digits > 0 && skip(";") && isXmlChar(value);
    }
    const std::string_view entity = name();
    if (entity.empty() || !skip(";")) return false;
    for (const std::string_view predefined : {"lt", "gt", "amp", "apos", "quot"})
      if (entity == predefined) return true;
    for (const std::string& declared : declaredEntities_)
      if (entity == declared) return true;
    // Without a standalone declaration, an entity may be declared where this reader does not
    // look: in an external subset, or behind a parameter entity.
    return !standalone_ && (externalSubset_ || parameterEntityReference_);
  }

  struct Element {
    std::string_view name;
    std::size_t namespacesBefore;
  };

  bool prefixDeclared(std::string_view prefix) const {
    if (prefix.empty() || prefix == "xml") return true;
    for (const std::string_view declared : namespacePrefixes_)
      if (declared == prefix) return true;
    return false;
  }

  // After "<": the name and attributes of a start tag, up to and past its ">" or "/>".
  bool startTag(Element& element, bool& empty) {
    element.name = name();
    element.namespacesBefore = namespacePrefixes_.size();
    std::vector<std::string_view> attributes;
    std::vector<std::string_view> prefixesUsed;
    for (;;) {
      const bool spaced = skipSpace();
      if (skip("/>") || skip(">")) {
        empty = s_.substr(i_ - 2, 2) == "/>";
        break;
      }
      const std::string_view attribute = name();
      if (!spaced || attribute.empty() || !equalsSign()) return false;
      for (const std::string_view seen : attributes)
        if (seen == attribute) return false;
      attributes.push_back(attribute);
      if (!attributeValue()) return false;
      std::string_view prefix, local;
      if (!splitQName(attribute, prefix, local)) return false;
      if (prefix == "xmlns") {
        namespacePrefixes_.push_back(local);
      } else if (attribute != "xmlns") {
        prefixesUsed.push_back(prefix);
      }
    }
    std::string_view prefix, local;
    if (!splitQName(element.name, prefix, local)) return false;
    prefixesUsed.push_back(prefix);
    for (const std::string_view used : prefixesUsed)
      if (!prefixDeclared(used)) return false;
    return true;
  }

  // A quoted attribute value: no "<", and only well-formed references.
  bool attributeValue() {
    const char quote = peek();
    if (quote != '"' && quote != '\'') return false;
    for (++i_; !atEnd(); ++i_) {
      const char c = s_[i_];
      if (c == quote) {
        ++i_;
        return true;
      }
      if (c == '<') return false;
      if (c == '&') {
        ++i_;
        if (!reference()) return false;
        --i_;
      }
    }
    return false;
  }

  // The root element and everything in it, its elements kept on a stack of open ones rather
  // than by recursion, however deep they nest.
  bool rootElement(std::string_view rootName) {
    if (!skip("<")) return false;
    std::vector<Element> open(1);
    bool empty = false;
    if (!startTag(open.back(), empty)) return false;
    std::string_view prefix, local;
    splitQName(open.back().name, prefix, local);
    if (local != rootName) return false;
    if (empty) return true;
    while (!open.empty()) {
      if (atEnd()) return false;
      if (skip("</")) {
        if (name() != open.back().name) return false;
        skipSpace();
        if (!skip(">")) return false;
        namespacePrefixes_.resize(open.back().namespacesBefore);
        open.pop_back();
      } else if (skip("<!--")) {
        if (!comment()) return false;
      } else if (skip("<![CDATA[")) {
        if (!skipPast("]]>")) return false;
      } else if (skip("<?")) {
        if (!processingInstruction()) return false;
      } else if (skip("<")) {
        open.emplace_back();
        if (!startTag(open.back(), empty)) return false;
        if (empty) {
          namespacePrefixes_.resize(open.back().namespacesBefore);
          open.pop_back();
        }
      } else if (skip("&")) {
        if (!reference()) return false;
      } else if (lookingAt("]]>")) {
        return false;
      } else {
        ++i_;
      }
    }
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  bool failed_ = false;
  bool standalone_ = false;
  bool externalSubset_ = false;
  bool parameterEntityReference_ = false;
  std::vector<std::string> declaredEntities_;
  std::vector<std::string_view> namespacePrefixes_;
};

}  // namespace

bool isWellFormedXml(std::string_view document, std::string_view rootName) {
  return Reader(document).document(rootName);
}

}  // namespace trevlin::hostsim
