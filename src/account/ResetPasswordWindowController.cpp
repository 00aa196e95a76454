#include "account/ResetPasswordWindowController.h"

#include "app/CommmonFunction.h"

ResetPasswordWindowController::ResetPasswordWindowController() : SheetWindowController(QStringLiteral("Reset Password"), resetPasswordSheet) {}
