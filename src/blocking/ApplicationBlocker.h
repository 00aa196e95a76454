#pragma once

#include <QString>
#include <optional>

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

// The localised name of the application an activation notification carries; nothing for a
// notification without one or an application without a name.
std::optional<QString> activatedApplicationName(const platform::Notification& notification);
