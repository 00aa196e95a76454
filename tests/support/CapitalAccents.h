#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStringList>

// The labels shown under `root` that cut off what their text draws above or below its lines
// (the accents of capitals such as "É" and "À", the cedilla of "Ç"): each as its object name and
// text. A label draws its lines in its contents, less its margin, aligned as it says, and clips
// them to its own rectangle.
inline QStringList labelsCuttingCapitalAccents(const QWidget* root) {
  QStringList cutting;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(root) || label->text().isEmpty()) continue;
    const QFontMetrics metrics(label->font(), label);
    const QRect ink = metrics.boundingRect(label->text());
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect lines = metrics.boundingRect(room, flags, label->text());
    const int firstBaseline = lines.top() + metrics.ascent();
    const int lastBaseline = lines.bottom() + 1 - metrics.descent();
    if (firstBaseline + ink.top() < 0 || lastBaseline + ink.bottom() >= label->height())
      cutting << label->objectName() + QStringLiteral(": ") + label->text();
  }
  return cutting;
}
