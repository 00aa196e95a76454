/*
 * Reads the platform expert's "model" property as bytes, decodes them as UTF-8 and trims control
 * characters from both ends.
 */
#include "common/MacModel.h"

#include "platform/IORegistry.h"

#include <QStringDecoder>

QString macModel() {
  const auto property = platform::IORegistry::platformExpertProperty(QStringLiteral("model"));
  if (!property || property->typeId() != QMetaType::QByteArray) return {};
  // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
  // call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(property->toByteArray());
  if (decoder.hasError()) return {};
  // NUL is a control character, so the terminator of a C string goes: "Mac1,1\0" becomes "Mac1,1".
  // Control characters between others stay.
  auto isControl = [](QChar c) { return c.category() == QChar::Other_Control; };
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isControl(text[begin])) ++begin;
  while (end > begin && isControl(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}
