#include "platform/FileManager.h"

#include <QStandardPaths>

namespace platform::FileManager {

QList<QUrl> documentDirectoryURLs() {
  QList<QUrl> urls;
  const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!path.isEmpty()) urls.append(QUrl::fromLocalFile(path + u'/'));
  return urls;
}

}  // namespace platform::FileManager
