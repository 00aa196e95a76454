/*
 * Generates one accessor for each text from a macro, and each accessor holds its own static
 * string. The main bundle is asked when an accessor is first called, so nothing is looked up at
 * program start and an unused text costs no lookup. Later calls return a reference to the same
 * string, which callers may keep without copying. A change of language after the first call does
 * not reach a text that has already been fetched.
 */
#include "common/MessageTexts.h"

#include "platform/Bundle.h"

// A function-local static is initialised exactly once, even when two threads read it first.
#define MESSAGE_TEXT(function, key)                                                   \
  const QString& function() {                                                         \
    static const QString text = platform::Bundle::main().localizedString(QStringLiteral(key)); \
    return text;                                                                      \
  }

// The key must be a string literal, because QStringLiteral takes nothing else, and its exact
// spelling, spaces and punctuation included, is what the bundle is asked for: rewording one here
// asks for a different entry. A new text needs a line here and a matching declaration in the
// header. No semicolon follows, since each line expands to a whole function definition.
MESSAGE_TEXT(ooopsText, "Ooops")
MESSAGE_TEXT(errorCodeText, "error Code :")
MESSAGE_TEXT(networkNotReachableText, "Network Not Reachable")
MESSAGE_TEXT(requiresAdminPrivilegesText, "Requires admin privileges")
MESSAGE_TEXT(pleaseEnterWebsiteText, "Please enter website")
MESSAGE_TEXT(aboutTitleText, "About TREVLIN")
MESSAGE_TEXT(loremIpsumText, "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Sed do eiusmod tempor incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat non proident, sunt in culpa qui officia deserunt mollit anim id est laborum. Viverra maecenas accumsan lacus vel facilisis volutpat est velit egestas. Nunc sed augue lacus viverra vitae congue eu consequat. Amet nulla facil. Libero dui id et massa eleifend faucibus eu amet nibh.")
MESSAGE_TEXT(errorInPinSetupText, "Error in pin setup")
MESSAGE_TEXT(errorInPinVerifyText, "Error in pin verify")
MESSAGE_TEXT(confirmPasswordNotMatchingText, "Confirm password not matching")
MESSAGE_TEXT(assignSixDigitPinText, "Please assign only 6 digit pin!")
MESSAGE_TEXT(signInTitleText, "TREVLIN Sign In")
MESSAGE_TEXT(passwordTitleText, "TREVLIN Password")
MESSAGE_TEXT(emailAssociatedText, "Your email is associated with TREVLIN account.")
MESSAGE_TEXT(signUpTitleText, "TREVLIN Sign Up")
MESSAGE_TEXT(passwordsDidNotMatchText, "Passwords did not match")
MESSAGE_TEXT(profileNotUpdatedText, "Profile Not updated")
MESSAGE_TEXT(emailNotValidText, "Email not Valid")
MESSAGE_TEXT(sessionNotKeptText,
             "Your session could not be kept in the keychain. Please try again.")
