#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace platform {

// The user's keychain: generic password items of this application, found by name. On Linux
// the items live in the Secret Service (never in a plain-text file). The store is asked
// through a helper process (trevlin-keychain, next to the program), one call at a time in the
// order of the calls, so that its library never loads here; calls wait for the answer (in an
// event loop that takes no user input) unless they say otherwise. Values are also kept in memory for the
// life of the process, since only this application writes its items. That an item is missing is
// kept too, but is sure only when this process removed it: a store whose collection is locked
// answers that there is no such item.
namespace Keychain {

std::optional<QString> read(const QString& name);
// The same answer without waiting: `done` runs at once when the value is kept in memory, else
// later on this thread, once the store has answered.
void readLater(const QString& name, std::function<void(std::optional<QString>)> done);
bool write(const QString& name, const QString& value);
bool remove(const QString& name);

// True when this process removed the item and has not written it since.
bool isKnownAbsent(const QString& name);
// Forgets that a read found the item missing (not a removal of this process's own), so that
// the next read asks the store again.
void forgetMissing(const QString& name);

// Forgets what was kept in memory, so the next read asks the store.
void forgetCached();

}  // namespace Keychain

}  // namespace platform
