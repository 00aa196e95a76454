#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

// One row of the website block list: the domain as shown and the row's check box, whose tag
// (see buttonTag) is the record's id.
class WebsiteTableCell : public QWidget {
  Q_OBJECT

 public:
  static inline const QString identifier = QStringLiteral("WebsiteTableCell");

  explicit WebsiteTableCell(QWidget* parent = nullptr);

  QPointer<QLabel> websiteName;
  QPointer<QAbstractButton> websiteCheckBox;
};

// The integer tag a button carries (0 when none was set).
qint64 buttonTag(const QAbstractButton* button);
void setButtonTag(QAbstractButton* button, qint64 tag);
