/*
 * Lays out one row of the application table, the name taking the width left by the icon and the
 * switch, and keeps a button's tag as a dynamic property that setSwitchTag writes and switchTag
 * reads.
 */
#include "blocking/AppsTableCell.h"

#include <QHBoxLayout>

namespace {
constexpr char tagProperty[] = "tag";
}

AppsTableCell::AppsTableCell(QWidget* parent) : QWidget(parent) {
  setObjectName(identifier);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(10);
  imgAppLogo = new QLabel(this);
  imgAppLogo->setObjectName(QStringLiteral("imgAppLogo"));
  imgAppLogo->setFixedSize(32, 32);
  appName = new QLabel(this);
  // An application's name is the folder's, never markup.
  appName->setTextFormat(Qt::PlainText);
  appName->setObjectName(QStringLiteral("appName"));
  appSwitch = new QCheckBox(this);
  appSwitch->setObjectName(QStringLiteral("appSwitch"));
  layout->addWidget(imgAppLogo);
  layout->addWidget(appName, 1);
  layout->addWidget(appSwitch);
}

int switchTag(const QAbstractButton* button) {
  if (!button) return -1;
  bool ok = false;
  // A property that was never set reads as an invalid QVariant, for which toInt clears ok; without
  // that check an untagged button would pass for row 0.
  const int tag = button->property(tagProperty).toInt(&ok);
  return ok ? tag : -1;
}

void setSwitchTag(QAbstractButton* button, int tag) {
  if (button) button->setProperty(tagProperty, tag);
}
