#pragma once

#include <QIcon>
#include <QString>

// One installed application: its icon, the name shown (and stored in the block list), whether
// its row is marked blocked, and the bundle identifier the listing found for it.
struct ApplicationDetail {
  QIcon icon;
  QString name;
  bool state = false;
  QString bundleIdentifier;

  // The record as one diagnostic text.
  QString description() const;
};
