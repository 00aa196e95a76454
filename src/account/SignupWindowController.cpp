#include "account/SignupWindowController.h"

#include "app/CommmonFunction.h"

SignupWindowController::SignupWindowController() : SheetWindowController(QStringLiteral("TREVLIN Sign Up"), signupSheet) {}
