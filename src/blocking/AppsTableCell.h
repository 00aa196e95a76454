#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QWidget>

// One row of the application block-list table: the icon, the name and the switch (on: the
// application is blocked). Identifier "AppsTableCell".
class AppsTableCell : public QWidget {
  Q_OBJECT

 public:
  static inline const QString identifier = QStringLiteral("AppsTableCell");

  explicit AppsTableCell(QWidget* parent = nullptr);

  QPointer<QLabel> imgAppLogo;
  QPointer<QLabel> appName;
  QPointer<QCheckBox> appSwitch;
};

// The tag of a switch (the row it belongs to); -1 when it has none.
int switchTag(const QAbstractButton* button);
void setSwitchTag(QAbstractButton* button, int tag);
