#include "common/Diagnostics.h"

#include "common/JsonText.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace diagnostics {

namespace {

// A text as a JSON string; bytes that are not UTF-8 become U+FFFD.
std::string quoted(std::string text) {
  // Printable ASCII without a quote or a backslash stays as it is: most keys and values of a
  // reply, quoted without building a JSON value and its serializer for each.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
  });
  if (plain) return '"' + text + '"';
  return nlohmann::json(std::move(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Renders a JSON text as compact JSON while the parser reads it, one value at a time: the value
// of every secret field, whatever it holds, becomes the mask, and once the rendering is longer
// than `limit` bytes nothing more is rendered while the rest is still read through to its end.
// No tree is built and no member is looked up, so the time is linear in the body's size
// whatever its shape (a wide object, deep nesting, one long string).
class MaskedRendering final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit MaskedRendering(size_t limit) : limit_(limit) {}

  std::string text;              // at least everything up to `limit` bytes
  std::optional<QString> error;  // why the body is not JSON
  bool topIsObject = false;

  bool null() override { return scalar([] { return std::string("null"); }); }
  bool boolean(bool value) override {
    return scalar([value] { return std::string(value ? "true" : "false"); });
  }
  bool number_integer(number_integer_t value) override {
    return scalar([value] { return std::to_string(value); });
  }
  bool number_unsigned(number_unsigned_t value) override {
    return scalar([value] { return std::to_string(value); });
  }
  bool number_float(number_float_t value, const string_t&) override {
    return scalar([value] { return nlohmann::json(value).dump(); });
  }
  bool string(string_t& value) override {
    return scalar([this, &value] { return quoted(withinBudget(std::move(value))); });
  }
  bool binary(binary_t&) override { return scalar([] { return std::string("null"); }); }
  bool start_object(std::size_t) override { return open('{', true); }
  bool end_object() override { return close('}'); }
  bool start_array(std::size_t) override { return open('[', false); }
  bool end_array() override { return close(']'); }

  bool key(string_t& name) override {
    if (full() || skipping_ > 0) return true;
    separate();
    const bool secret = isSecretField(QString::fromStdString(name));
    text += quoted(withinBudget(std::move(name)));
    text += ':';
    if (secret) {
      text += quoted(mask);
      maskNext_ = true;
    } else {
      afterKey_ = true;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& exception) override {
    error = jsontext::parseErrorText(exception);
    return false;
  }

 private:
  bool full() const { return text.size() > limit_; }

  // Only as much of a text as can still show: the rendering of the rest would be cut anyway.
  std::string withinBudget(std::string value) const {
    const size_t budget = limit_ + 1 - text.size();
    if (value.size() > budget) value.resize(budget);
    return value;
  }

  // The comma before a member or an element, unless it is the first of its container.
  void separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (open_.empty()) return;
    if (!open_.back()) text += ',';
    open_.back() = false;
  }

  // Whether the value that starts now is rendered: not once the rendering is full, nor a secret
  // field's value or anything inside it.
  bool renders(bool opensContainer, bool isObject) {
    if (!started_) {
      started_ = true;
      topIsObject = isObject;
    }
    if (full()) return false;
    if (skipping_ > 0) {
      if (opensContainer) ++skipping_;
      return false;
    }
    if (maskNext_) {
      maskNext_ = false;
      if (opensContainer) skipping_ = 1;
      return false;
    }
    separate();
    return true;
  }

  template <class Render>
  bool scalar(Render render) {
    if (renders(false, false)) text += render();
    return true;
  }

  bool open(char bracket, bool isObject) {
    if (!renders(true, isObject)) return true;
    text += bracket;
    open_.push_back(true);
    return true;
  }

  bool close(char bracket) {
    if (full()) return true;
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    text += bracket;
    open_.pop_back();
    return true;
  }

  const size_t limit_;
  std::vector<bool> open_;  // per open container: nothing rendered in it yet
  bool started_ = false;
  bool afterKey_ = false;   // a key was rendered: its value follows without a comma
  bool maskNext_ = false;   // a secret key was rendered with the mask: its value is skipped
  int skipping_ = 0;        // depth inside a skipped secret value
};

}  // namespace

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

QString describeFields(const QMap<QString, QString>& fields) {
  std::string text = "{";
  for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
    if (it != fields.cbegin()) text += ',';
    text += quoted(it.key().toStdString());
    text += ':';
    text += quoted(isSecretField(it.key()) ? std::string(mask) : it.value().toStdString());
  }
  text += '}';
  return QString::fromStdString(text);
}

}  // namespace diagnostics

void printJSON(const QByteArray& body, const QString& name) {
  // Too deep a reply is never parsed.
  if (auto problem = jsontext::structuralProblem(body)) {
    diagnostics::line(QStringLiteral("JSON Serialization Error - ") + *problem);
    return;
  }
  // A UTF-16 unit of the line takes at most three bytes of UTF-8: this much of the rendering
  // holds all that the cut line shows.
  diagnostics::MaskedRendering rendering(3 * static_cast<size_t>(jsontext::maxLineLength) + 16);
  try {
    nlohmann::json::sax_parse(body.constBegin(), body.constEnd(), &rendering);
  } catch (const nlohmann::json::exception& error) {
    rendering.error = jsontext::parseErrorText(error);
  }
  if (rendering.error) {
    diagnostics::line(QStringLiteral("JSON Serialization Error - ") + *rendering.error);
    return;
  }
  if (!rendering.topIsObject) {
    diagnostics::line(QStringLiteral("Given JSON is not a valid dictionary object."));
    return;
  }
  diagnostics::line(u' ' + name + QStringLiteral(" JSON: ") +
                    jsontext::bounded(QString::fromStdString(rendering.text), body.size()));
}
