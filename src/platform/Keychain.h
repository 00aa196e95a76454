#pragma once

#include <QString>
#include <optional>

namespace platform {

// The user's keychain: generic password items of this application, found by name. On Linux
// the items live in the Secret Service (never in a plain-text file). Calls wait for the
// answer. Values are also kept in memory for the life of the process, since only this
// application writes its items.
namespace Keychain {

std::optional<QString> read(const QString& name);
bool write(const QString& name, const QString& value);
bool remove(const QString& name);

// Forgets what was kept in memory, so the next read asks the store.
void forgetCached();

}  // namespace Keychain

}  // namespace platform
