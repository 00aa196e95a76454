#pragma once

#include <QString>

// Alert and title texts in the system's language (the bundle's standard localisation). Each is
// looked up once, on first use, and kept for the life of the process; its key is its English
// text.
const QString& ooopsText();
const QString& errorCodeText();
const QString& networkNotReachableText();
const QString& requiresAdminPrivilegesText();
const QString& pleaseEnterWebsiteText();
const QString& aboutTitleText();
const QString& loremIpsumText();
const QString& errorInPinSetupText();
const QString& errorInPinVerifyText();
const QString& confirmPasswordNotMatchingText();
const QString& assignSixDigitPinText();
const QString& signInTitleText();
const QString& passwordTitleText();
const QString& emailAssociatedText();
const QString& signUpTitleText();
const QString& passwordsDidNotMatchText();
const QString& profileNotUpdatedText();
const QString& emailNotValidText();
const QString& sessionNotKeptText();
