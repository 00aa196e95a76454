#pragma once

#include "blocking/ApplicationDetail.h"

#include <QString>
#include <QStringList>
#include <QVector>

class FAQWC;
namespace platform {
struct Notification;
}

// Asks the application with this localised name to quit, through a fixed script that receives
// the name as its argument. Prints the script's text result, or "error: " and what went wrong;
// never fails towards its caller.
void quitApplication(const QString& name);

// Brings a block-page window forward: sets the flag that makes a help window load the block
// page, sizes the window (loaded on first use) as the main screen and orders it to the front,
// whichever application is active when `regardless` is set.
void showBlockPageWindow(FAQWC& blockPage, bool regardless);

// The names to ask to quit for an activation notification, given the blocked names and the
// bundle identifiers of the blocked applications: every blocked name equal to the activated
// application's localised name, in order (a name listed twice is quit twice); when there is
// none, the activated application's own name once when its bundle identifier is blocked (the
// same application under another name). Nothing for a notification without an application.
QStringList namesToQuit(const platform::Notification& notification, const QStringList& names,
                        const QStringList& identifiers);

// Bundle identifiers compare as the workspace compares them, without regard to letter case; an
// empty identifier is no application's.
bool sameIdentifier(const QString& a, const QString& b);
bool containsIdentifier(const QStringList& identifiers, const QString& identifier);

// The stored identifiers of the blocked applications; empty when none are stored.
QStringList storedBlockedIdentifiers();

// Stores the identifiers of the blocked applications and synchronises the preferences at once.
void storeBlockedIdentifiers(const QStringList& identifiers);

// Adds to the stored identifiers those of the listed applications whose name is on the stored
// block list and whose identifier is not stored yet (an application blocked before identifiers
// were kept, or a further copy installed under a blocked name).
void rememberBlockedIdentifiers(const QVector<ApplicationDetail>& listed);
