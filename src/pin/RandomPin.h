#pragma once

#include <QString>

// A random six-digit PIN from the system's secure random source: the first digit 1 to 9, the
// others 0 to 9, each drawn without bias.
QString generateRandomPin();
