#pragma once

#include <QIcon>
#include <QString>

// One installed application: its icon, the name shown (and stored in the block list) and
// whether its row is marked blocked.
struct ApplicationDetail {
  QIcon icon;
  QString name;
  bool state = false;

  // The record as one diagnostic text.
  QString description() const;
};
