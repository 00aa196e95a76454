/*
 * Lays out one block-list row, a domain label and a check box, and keeps a button's tag in a
 * dynamic property.
 */
#include "blocking/WebsiteTableCell.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {
constexpr const char* tagProperty = "tag";
}

WebsiteTableCell::WebsiteTableCell(QWidget* parent) : QWidget(parent) {
  setObjectName(identifier);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 0, 12, 0);
  websiteName = new QLabel(this);
  // A domain comes from the service and is shown as it is, never as markup.
  websiteName->setTextFormat(Qt::PlainText);
  websiteName->setObjectName(QStringLiteral("websiteName"));
  websiteCheckBox = new QCheckBox(this);
  websiteCheckBox->setObjectName(QStringLiteral("websiteCheckBox"));
  // The stretch gives the label all spare width, keeping the check box at the row's end.
  layout->addWidget(websiteName, 1);
  layout->addWidget(websiteCheckBox);
}

// A null button also reads as 0, just like an untagged one.
qint64 buttonTag(const QAbstractButton* button) {
  return button ? button->property(tagProperty).toLongLong() : 0;
}

void setButtonTag(QAbstractButton* button, qint64 tag) {
  if (button) button->setProperty(tagProperty, tag);
}
