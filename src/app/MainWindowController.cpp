/*
 * Builds the main window at a fixed content size with the launch screen in it, then stores it as
 * the delegate's mainWindow, where the sheet presenter attaches its sheets.
 */
#include "app/MainWindowController.h"

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "platform/Bundle.h"
#include "platform/Window.h"

MainWindowController::MainWindowController() = default;

void MainWindowController::loadWindow() {
  auto* window = new platform::Window;
  window->setTitle(QStringLiteral("Window"));
  window->setFixedContentSize({795, 594});
  setWindow(window);
  // The window's first content is the launch screen.
  window->setContentViewController(std::make_shared<ViewController>());
}

void MainWindowController::windowDidLoad() {
  platform::WindowController::windowDidLoad();
  AppDelegate* delegate = sharedAppDelegate();
  if (!delegate) return;
  delegate->mainWindow = window();
  // A bundle whose name is absent or not text leaves the title from loadWindow.
  const QVariant name =
      platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleName"));
  if (name.typeId() == QMetaType::QString && delegate->mainWindow)
    delegate->mainWindow->setTitle(name.toString());
}
