#include "account/PasswordWindowController.h"

#include "app/CommmonFunction.h"

PasswordWindowController::PasswordWindowController() : SheetWindowController(QStringLiteral("TREVLIN Password"), passwordSheet) {}
