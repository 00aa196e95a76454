#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace platform {

// The user's keychain: generic password items of this application, found by name. On Linux
// the items live in the Secret Service (never in a plain-text file). Calls wait for the
// answer. Values are also kept in memory for the life of the process, since only this
// application writes its items.
namespace Keychain {

std::optional<QString> read(const QString& name);
// The same answer without waiting: `done` runs at once when the value is kept in memory, else
// later on this thread, once the store has answered.
void readLater(const QString& name, std::function<void(std::optional<QString>)> done);
bool write(const QString& name, const QString& value);
bool remove(const QString& name);

// Forgets what was kept in memory, so the next read asks the store.
void forgetCached();

}  // namespace Keychain

}  // namespace platform
