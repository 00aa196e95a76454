#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStringList>

// The labels shown under `root` that would cut off the accents of capitals ("É", "À") or the
// cedilla ("Ç") of their first or last line, whatever their text: each as its object name and
// text. A label draws its lines in its contents, less its margin, aligned as it says, and clips
// them to its own rectangle.
inline QStringList labelsCuttingCapitalAccents(const QWidget* root) {
  QStringList cutting;
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(root) || label->text().isEmpty()) continue;
    const QFontMetrics metrics(label->font(), label);
    const QRect capitals = metrics.boundingRect(QStringLiteral("ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜ"));
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect lines = metrics.boundingRect(room, flags, label->text());
    const int firstBaseline = lines.top() + metrics.ascent();
    const int lastBaseline = lines.bottom() + 1 - metrics.descent();
    if (firstBaseline + capitals.top() < 0 || lastBaseline + capitals.bottom() >= label->height())
      cutting << label->objectName() + QStringLiteral(": ") + label->text();
  }
  return cutting;
}
