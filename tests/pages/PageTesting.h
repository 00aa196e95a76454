#pragma once

#include "platform/WebView.h"

#include <QString>
#include <QVariant>

// Helpers for the screens' tests: the web views are real engine pages.

// Runs a script in the page and waits for its result (an invalid value when none came in time).
QVariant evaluate(platform::WebView* view, const QString& script, int timeoutMs = 10000);

// Waits until the page's script `condition` is true.
bool waitForPage(platform::WebView* view, const QString& condition, int timeoutMs = 15000);

// Waits until the view finished loading its page (at least `count` loads in all).
bool waitForLoads(platform::WebView* view, int count = 1, int timeoutMs = 15000);

// How many loads the view has finished.
int finishedLoads(platform::WebView* view);
