#include "pin/VerifyPinOnStart.h"

#include "app/CommmonFunction.h"

VerifyPinOnStart::VerifyPinOnStart(const QString&)
    : SheetWindowController(QStringLiteral("Enter PIN"), verifyPinOnStartSheet) {}
