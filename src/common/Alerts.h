#pragma once

#include <QString>
#include <functional>

// A modal warning alert with one "OK" button in the colour "commonOrange". Returns when the
// user has closed it; `onOK` runs first, when given.
void showAlert(const QString& title, const QString& message, std::function<void()> onOK = {});
