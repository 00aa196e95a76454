#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QUrl>

namespace platform::FileManager {

// The user's document folders, as file URLs (the first is the one that counts).
QList<QUrl> documentDirectoryURLs();

// Creates the folder and every missing folder above it, each readable by this user only
// (0700). Folders that exist keep their modes. False when the folder cannot be made.
bool createDirectory(const QString& path);

// Whether a replaced file must reach the disk before the call returns. A file that only lives
// as long as the session (in the runtime folder) needs no flush: readers still see it whole.
enum class Durability { flushed, sessionOnly };

// Replaces the file at `path` with `bytes`, readable by this user only (0600). The new content
// is written to a file beside it, flushed to the disk (unless `durability` says otherwise) and
// only then renamed into place, so the previous file stays whole when any step fails. A write
// past the process's file-size limit fails like any other, and the file beside is removed
// (SIGXFSZ is ignored from the first write on). Empty on success, else what failed.
QString writePrivateFile(const QString& path, const QByteArray& bytes,
                         Durability durability = Durability::flushed);

// Removes the files that writes of `path` cut short (by a crash or a kill) left beside it: this
// user's files of that form that no live writer holds.
void removeLeftoverTemporaryFiles(const QString& path);

// Copies the file at `source` to `destination`, which must not exist yet: anything at that name
// (a file, a folder, a link) is left as it is and the copy fails with "Destination file exists".
// The copy is readable by all and writable by this user (0644). It is written beside the
// destination and only then linked to its name, so no half-written file ever stands there. Empty
// on success, else what failed.
QString copyNewFile(const QString& source, const QString& destination);

// The names of the entries of `folder` that `filters` let through and that end in `suffix`,
// sorted as `sort` says. The names are compared as they are: a wildcard name filter would cost
// a regular expression, whose library then stays in memory.
QStringList entriesEndingWith(const QString& folder, const QString& suffix, QDir::Filters filters,
                              QDir::SortFlags sort = QDir::NoSort);

}  // namespace platform::FileManager
