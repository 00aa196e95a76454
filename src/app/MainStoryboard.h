#pragma once

// Defines the storyboard "Main": the application's delegate, the main window with the launch
// screen as its first content, the home screen and the account sheets.
void defineMainStoryboard();
