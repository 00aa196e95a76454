/*
 * Turns the web view's asynchronous answers into waits that tests can call in sequence. Page
 * conditions are polled by running scripts through evaluate, and load counts are kept as
 * properties on the view itself, so they last as long as it does.
 */
#include "PageTesting.h"

#include "support/AppHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {

// Before main: a home of the tests' own, so that nothing reaches the real user's folders (the
// web engine's caches, the simulated Mac in the data folder).
struct PagesTestEnvironment {
  PagesTestEnvironment() {
    home = std::make_unique<QTemporaryDir>();
    const QByteArray path = QFile::encodeName(home->path());
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
  }
  std::unique_ptr<QTemporaryDir> home;
};

const PagesTestEnvironment environment;

const char* const loadCountProperty = "finishedLoadsForTests";

void countLoads(platform::WebView* view) {
  // Connects once per view; a second connection would count each load twice.
  if (view->property("countingLoads").toBool()) return;
  view->setProperty("countingLoads", true);
  QObject::connect(view, &platform::WebView::didFinishNavigation, view, [view] {
    view->setProperty(loadCountProperty, view->property(loadCountProperty).toInt() + 1);
  });
}

}  // namespace

QVariant evaluate(platform::WebView* view, const QString& script, int timeoutMs) {
  // Shared with the callback, which may still arrive after a timeout, when this function's locals
  // are gone.
  auto result = std::make_shared<std::optional<QVariant>>();
  view->evaluateJavaScript(script, [result](const QVariant& value) { *result = value; });
  if (!waitUntil([&] { return result->has_value(); }, timeoutMs)) return {};
  return **result;
}

bool waitForPage(platform::WebView* view, const QString& condition, int timeoutMs) {
  return waitUntil(
      [&] { return evaluate(view, QStringLiteral("!!(%1)").arg(condition), 2000).toBool(); },
      timeoutMs);
}

bool waitForLoads(platform::WebView* view, int count, int timeoutMs) {
  // Counting starts with the first call for a view, so loads finished earlier are missed.
  countLoads(view);
  return waitUntil([&] { return finishedLoads(view) >= count; }, timeoutMs);
}

int finishedLoads(platform::WebView* view) {
  countLoads(view);
  return view->property(loadCountProperty).toInt();
}
