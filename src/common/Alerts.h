#pragma once

#include <QString>
#include <functional>

// A modal warning alert with one "OK" button in the colour "commonOrange". Returns when the
// user has closed it; `onOK` runs first, when given and the "OK" button closed it.
void showAlert(const QString& title, const QString& message, std::function<void()> onOK = {});

// The same alert, never over another one: while an alert is open it waits, and it is shown once
// none is open, after those that waited before it. An alert that says what one open or waiting
// says already is not shown a second time. `then` runs once the alert has closed, however it
// was closed (not at all for one that is not shown).
void showAlertInTurn(const QString& title, const QString& message, std::function<void()> then = {});
