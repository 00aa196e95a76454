#pragma once

#include "platform/ViewController.h"

#include <QAbstractButton>
#include <QPointer>
#include <optional>

// The website block-list screen.
class BlackListWebsitesViewController : public platform::ViewController {
  Q_OBJECT

 public:
  BlackListWebsitesViewController();

  // The id of the record whose check box was clicked last, and that check box.
  std::optional<qint64> domainID;
  QPointer<QAbstractButton> websiteCheckbox;

  // Removes the record of that check box's row.
  void removeWebsiteRow(QAbstractButton* checkBox);
};
