#include "controls/OnlyIntegerValueFormatter.h"

#include <QTextBoundaryFinder>

namespace {

// Characters as the user perceives them (grapheme clusters), not UTF-16 code units.
int perceivedLength(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// At most one leading "+" or "-", then at least one ASCII digit, and nothing else.
bool readsAsInteger(const QString& text) {
  qsizetype start = 0;
  if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) start = 1;
  if (start == text.size()) return false;
  for (qsizetype i = start; i < text.size(); ++i) {
    if (!isAsciiDigit(text.at(i))) return false;
  }
  return true;
}

}  // namespace

OnlyIntegerValueFormatter::OnlyIntegerValueFormatter(QObject* parent) : QValidator(parent) {}

bool OnlyIntegerValueFormatter::isPartialStringValid(const QString& partialString,
                                                     QString* newEditingString,
                                                     QString* errorDescription) const {
  Q_UNUSED(newEditingString)
  Q_UNUSED(errorDescription)
  if (partialString.isEmpty()) return true;
  if (perceivedLength(partialString) > maximumLength) return false;
  // Six characters can never overflow a 64-bit integer, so the value's size is not checked.
  return readsAsInteger(partialString);
}

QValidator::State OnlyIntegerValueFormatter::validate(QString& input, int& pos) const {
  Q_UNUSED(pos)
  return isPartialStringValid(input, nullptr, nullptr) ? Acceptable : Invalid;
}
