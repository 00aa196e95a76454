/*
 * Registers the factories from which the application's delegate, first controller and named scenes
 * are made. Most scenes need only a default-constructed controller; the home screen is assembled
 * by hand from a sidebar and a placeholder pane.
 */
#include "app/MainStoryboard.h"

#include "account/LogInWindowController.h"
#include "account/PasswordWindowController.h"
#include "account/ResetPasswordWindowController.h"
#include "account/SignupWindowController.h"
#include "app/AppDelegate.h"
#include "app/MainWindowController.h"
#include "app/SidebarViewController.h"
#include "app/SplitViewController.h"
#include "app/ViewController.h"
#include "platform/Storyboard.h"

namespace {

template <class T>
platform::Storyboard::Factory make() {
  // Nothing is built at this point: the returned factory makes a new T each time it is called.
  return [] { return std::make_shared<T>(); };
}

std::shared_ptr<platform::Controller> makeHomeScreen() {
  auto home = std::make_shared<SplitViewController>();
  // The order of the two items matters: SidebarViewController::showContent replaces item 1, so the
  // sidebar has to be item 0.
  auto sidebar = std::make_shared<platform::SplitViewItem>();
  sidebar->viewController = std::make_shared<SidebarViewController>();
  home->addSplitViewItem(sidebar);
  // The content pane as laid out; the home screen replaces it with the protection screen.
  auto pane = std::make_shared<platform::SplitViewItem>();
  pane->viewController = std::make_shared<platform::ViewController>();
  home->addSplitViewItem(pane);
  return home;
}

}  // namespace

void defineMainStoryboard() {
  platform::Storyboard::Definition main;
  main.applicationDelegate = [] { return std::make_shared<AppDelegate>(); };
  main.initialController = make<MainWindowController>();
  // The keys are the identifiers passed to instantiate, as in signOutCompleted and the sheet
  // presenter; renaming one means changing its callers too.
  main.scenes = {
      {QStringLiteral("ViewController"), make<ViewController>()},
      {QStringLiteral("SplitViewController"), makeHomeScreen},
      {QStringLiteral("LogInWindowController"), make<LogInWindowController>()},
      {QStringLiteral("SignupWindowController"), make<SignupWindowController>()},
      {QStringLiteral("PasswordWindowController"), make<PasswordWindowController>()},
      {QStringLiteral("ResetPasswordWindowController"), make<ResetPasswordWindowController>()},
  };
  platform::Storyboard::define(QStringLiteral("Main"), std::move(main));
}
