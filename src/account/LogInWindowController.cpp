#include "account/LogInWindowController.h"

#include "app/CommmonFunction.h"

LogInWindowController::LogInWindowController() : SheetWindowController(QStringLiteral("TREVLIN Sign In"), logInSheet) {}
