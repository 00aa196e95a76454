#pragma once

#include <QString>

// The machine's model identifier, sent as the device name; empty when there is none.
QString macModel();
