#pragma once

#include <QList>
#include <QUrl>

namespace platform::FileManager {

// The user's document folders, as file URLs (the first is the one that counts).
QList<QUrl> documentDirectoryURLs();

}  // namespace platform::FileManager
