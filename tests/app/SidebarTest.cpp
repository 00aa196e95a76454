// The home screen's sidebar: the highlighted option, the content pane, the sign-out against
// the local server and the PIN protection switch.

#include "blocking/HomeScreenFixture.h"

#include "DevServer.h"
#include "app/CommmonFunction.h"
#include "common/Configuration.h"
#include "pin/PinProtectionOff.h"
#include "pin/PinProtectionWC.h"
#include "pin/VerifyPin.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "protection/ProtectionViewController.h"
#include "support/Mapped.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace {

using blocking_testing::HomeScreen;

// Drives the real sidebar of a launched home screen by clicks and notifications, then reads back
// its widgets, the stored preferences and the requests a local server received. A test calls
// open() first, or builds and launches its own HomeScreen when it needs other applications or
// changed resources. serve() comes after that, because it works on the home screen's app, and
// before the click that signs out. The sign-out gate cases below derive from this fixture and
// share its two set-up steps.
class Sidebar : public ::testing::Test {
 protected:
  // The preferences go to the constructor, so they are in place before the launch reads them. A
  // failed ASSERT here leaves only open(), not the test that called it.
  void open(const QVariantMap& preferences = {}) {
    home = std::make_unique<HomeScreen>(blocking_testing::safariAndMail, preferences);
    ASSERT_TRUE(home->launch());
    sidebar = home->sidebar;
  }

  // The local server in place of the service, for the sign-out, and the signed-in user's
  // session token in a keychain item of this test's own.
  void serve() {
    // The server must be running before its address is known. The address then goes into the
    // environment, and the configuration is reloaded after that, so that later requests find this
    // server.
    server = std::make_unique<DevServer>();
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    qputenv("TREVLIN_API_BASE_URL", server->apiBaseUrl().toString().toUtf8());
    Configuration::reload();
    // Has to precede the keychain write below: the item is then written under the identifier made
    // for this test.
    ASSERT_FALSE(home->app->useOwnBundleIdentifier().isEmpty());
    const auto account = server->addAccount("user@example.com", "secret-password");
    ASSERT_TRUE(
        platform::Keychain::write(KeychainItem::loginToken, QString::fromLatin1(account.token)));
  }

  // What a widget paints itself, over nothing.
  static QImage painted(QWidget* widget) {
    // Filled with transparency first, so that a pixel with alpha 0 in the result means nothing was
    // painted there.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Giving DrawChildren alone leaves out DrawWindowBackground, which is on by default. With it,
    // the window's background would fill the image and hide what the widget draws by itself.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }

  // Searches the whole widget tree by object name and gives null when no such image exists. The
  // tests dereference the result at once, so a renamed image ends in a crash, not in a failed
  // expectation.
  SidebarImageView* image(const QString& name) const {
    return sidebar->view()->findChild<SidebarImageView*>(name);
  }

  // Members are destroyed from the last to the first: the server, then this fixture's share of the
  // sidebar, then the home screen.
  std::unique_ptr<HomeScreen> home;
  std::shared_ptr<SidebarViewController> sidebar;
  std::unique_ptr<DevServer> server;
};

TEST_F(Sidebar, AfterLoadingOption1IsHighlightedAndOption7IsCollapsed) {
  open();
  EXPECT_TRUE(sidebar->firstOptionBox->isVisible());
  EXPECT_EQ(sidebar->firstOptionImgView->imageName(), "shieldSelected");
  EXPECT_EQ(sidebar->firstOptionLbl->font().pointSizeF(), 11);
  EXPECT_EQ(sidebar->firstOptionLbl->font().weight(), QFont::Medium);
  // The tag is already 1 though nothing was clicked: the launch itself counts option 1 as chosen,
  // so the first real choice knows which highlight to take away.
  EXPECT_EQ(sidebar->previouslySelectedBtnTag, 1);
  EXPECT_EQ(image("appBlockListImgView")->imageName(), "appBlockList");
  EXPECT_EQ(sidebar->lblAppBlockList->font().weight(), QFont::Normal);
  EXPECT_EQ(sidebar->extraViewHeightCons, 0);
  EXPECT_FALSE(sidebar->lblWebsiteOrCategoryBlocking->isVisible());
  EXPECT_EQ(sidebar->firstOptionLbl->text(), "Protection On/Off");
  EXPECT_EQ(sidebar->lblLogout->text(), "Logout");
  EXPECT_EQ(sidebar->wholeData.size(), 2);
}

// The home screen's own images are read from the pictures drawn at build: showing it loads no
// SVG drawing code. (No application is installed: an application's icon is the application's.)
TEST_F(Sidebar, TheHomeScreensOwnImagesAreShownWithoutLoadingTheSvgDrawingCode) {
  // An explicitly empty list, since a HomeScreen built with no arguments need not be one without
  // applications.
  home = std::make_unique<HomeScreen>(QList<blocking_testing::InstalledApp>{});
  ASSERT_TRUE(home->launch());
  sidebar = home->sidebar;
  QWidget* screen = sidebar->view()->window();
  ASSERT_NE(screen, nullptr);
  // Drawing the whole window once makes the images be read now, so that the library check at the
  // end covers painting as well as loading.
  QImage shown(screen->size(), QImage::Format_ARGB32_Premultiplied);
  screen->render(&shown);
  EXPECT_FALSE(sidebar->view()->findChild<QLabel*>(QStringLiteral("appLogo"))->pixmap().isNull());
  EXPECT_FALSE(image("appBlockListImgView")->pixmap().isNull());
  EXPECT_FALSE(isMapped("libQt6Svg"));
}

// The highlight is a translucent white box with rounded corners; the button over each option
// only takes the click and draws nothing of its own.
TEST_F(Sidebar, TheHighlightIsARoundedTranslucentWhiteBoxUnderAButtonThatDrawsNothing) {
  open();
  const QImage box = painted(sidebar->firstOptionBox);
  ASSERT_FALSE(box.isNull());
  // Alpha runs from 0 to 255, so 46 is about 18% opaque. The middle is sampled because the corners
  // are cut away by the rounding.
  const QColor middle = box.pixelColor(box.width() / 2, box.height() / 2);
  EXPECT_EQ(middle.alpha(), 46);
  // The image stores premultiplied colours, so white at alpha 46 is held as 46, 46, 46.
  // pixelColor() divides the alpha out again and gives 255, 255, 255, and rgb() ignores the alpha,
  // which leaves a plain comparison of colours.
  EXPECT_EQ(middle.rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(box.pixelColor(0, 0).alpha(), 0) << "a rounded corner";
  EXPECT_EQ(box.pixelColor(box.width() - 1, box.height() - 1).alpha(), 0) << "a rounded corner";

  auto* button = sidebar->view()->findChild<QPushButton*>(QStringLiteral("btnOption1"));
  ASSERT_NE(button, nullptr);
  const QImage drawn = painted(button);
  // ASSERT ends the test at the first painted pixel and reports its position, where EXPECT would
  // print a failure for each pixel of the button.
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      ASSERT_EQ(drawn.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST_F(Sidebar, ChoosingAnOptionMovesTheHighlightAndFillsTheContentPane) {
  open();
  // One choice has two halves to check: option 2 gets its selected image and medium font, and
  // option 1 has to lose all of its own, including the box behind it.
  home->choose(2);
  EXPECT_STREQ(home->contentClass(), "BlockAppsViewController");
  EXPECT_EQ(image("appBlockListImgView")->imageName(), "appBlockListSelected");
  EXPECT_EQ(sidebar->lblAppBlockList->font().weight(), QFont::Medium);
  EXPECT_EQ(sidebar->firstOptionImgView->imageName(), "shield");
  EXPECT_EQ(sidebar->firstOptionLbl->font().weight(), QFont::Normal);
  EXPECT_FALSE(sidebar->firstOptionBox->isVisible());

  // The first protection screen of the home screen is another object than option 1's.
  const auto first = home->home->splitViewItems().at(1)->viewController;
  home->choose(1);
  EXPECT_STREQ(home->contentClass(), "ProtectionViewController");
  EXPECT_EQ(home->home->splitViewItems().at(1)->viewController.get(), sidebar->protectionVC.get());
  EXPECT_NE(first.get(), sidebar->protectionVC.get());
  // Still two items after two choices: a chosen screen replaces the one at index 1 and is not
  // added beside it.
  EXPECT_EQ(home->home->splitViewItems().size(), 2u);
}

TEST_F(Sidebar, ChoosingTheApplicationBlockListAgainKeepsTheScreenAndHandsOverTheListAgain) {
  open();
  home->choose(2);
  const auto screen = sidebar->blockAppsVC;
  ASSERT_TRUE(screen);
  QAbstractButton* safari = blocking_testing::switchFor(*screen, "Safari");
  ASSERT_NE(safari, nullptr);
  safari->click();
  // A switch's tag is the index of its row in wholeData, which is how a click finds the
  // application it acts on.
  ASSERT_TRUE(screen->wholeData.at(switchTag(safari)).state);

  // Option 3 takes the list out of the pane, so that the second choice of option 2 really shows it
  // again.
  home->choose(3);
  home->choose(2);
  // The same controller comes back. A new one would lose what the screen holds, such as a switch
  // waiting for its PIN check.
  EXPECT_EQ(sidebar->blockAppsVC, screen);
  EXPECT_EQ(home->home->splitViewItems().at(1)->viewController.get(), screen.get());
  EXPECT_TRUE(screen->view()->isVisible());
  // The rows are handed over afresh with each state false, so the true that the click on Safari
  // had set is gone. The state in wholeData is therefore no record of what is blocked; the stored
  // list is.
  for (const ApplicationDetail& row : screen->wholeData) EXPECT_FALSE(row.state);
  // The switch still shows the stored list.
  safari = blocking_testing::switchFor(*screen, "Safari");
  // Looked up again and not reused, because handing over the rows may give them new cells and so
  // new switches.
  ASSERT_NE(safari, nullptr);
  EXPECT_TRUE(safari->isChecked());
}

// The screen chosen takes the place and size of the one it replaces at once: neither it nor the
// split view is ever laid out at another width on the way, nor drawn so.
TEST_F(Sidebar, AScreenChosenTakesTheContentPanesPlaceAtOnce) {
  open();
  home->choose(2);
  QWidget* list = sidebar->blockAppsVC->view();
  QWidget* splitView = home->home->view();
  // Lets the first layout settle, because the sizes read next are the reference for everything
  // recorded later.
  QTest::qWait(20);
  const QSize pane = list->size();
  const QSize whole = splitView->size();
  // Guards the reference itself: a pane that had not been laid out yet would have a tiny size, and
  // comparing with it would prove nothing.
  ASSERT_GT(pane.width(), 300);

  // Installed on the application, this filter sees the events of every object, so it picks out the
  // watched widgets itself. Only those reach the cast to QWidget.
  struct Sizes : QObject {
    QList<QWidget*> watched;
    QList<QSize> seen;
    bool eventFilter(QObject* object, QEvent* event) override {
      const auto type = event->type();
      // Resize shows a wrong width that was set but never drawn, Paint one that reached the
      // screen. When a resize event arrives, size() already gives the new size.
      if ((type == QEvent::Resize || type == QEvent::Paint) && watched.contains(object))
        seen.append(static_cast<QWidget*>(object)->size());
      // False passes the event on. Returning true would swallow it and stop the very layout and
      // painting being observed.
      return false;
    }
  } sizes;
  sizes.watched = {list, splitView};
  qApp->installEventFilter(&sizes);
  // Waiting after each choice, not only at the end, lets layout and painting that were put off run
  // while that screen is still the one shown.
  for (int round = 0; round < 3; ++round) {
    home->choose(1);
    QTest::qWait(20);
    home->choose(2);
    QTest::qWait(20);
  }
  qApp->removeEventFilter(&sizes);
  EXPECT_EQ(list->size(), pane);
  // Two sizes are right, one for each watched widget: the list at `pane` and the split view at
  // `whole`. A list first laid out at its own preferred width and then stretched would leave a
  // third size here.
  for (const QSize& size : sizes.seen) EXPECT_TRUE(size == pane || size == whole) << size.width();
}

TEST_F(Sidebar, CancellingTheSignOutSendsNothingAndMovesOnlyTheHighlight) {
  open();
  serve();
  // The answer is the index of a button: 0 is "Ok" and 1 is "Cancel". It has to be set before the
  // click, which opens the alert and takes the answer in the same call.
  platform::Alert::setTestAnswerer([](const platform::Alert&) { return 1; });
  // The history is shared by the whole process and may hold alerts from earlier tests, so the
  // count is compared with its value just before the click.
  const qsizetype alerts = platform::Alert::history().size();
  const QStringList lines = protection_testing::printedLines([&] { home->choose(6); });
  ASSERT_EQ(platform::Alert::history().size(), alerts + 1);
  const platform::Alert& alert = platform::Alert::history().last();
  EXPECT_EQ(alert.messageText, "Are you sure?");
  EXPECT_EQ(alert.informativeText, "Any changes done while logged out will not be synced");
  ASSERT_EQ(alert.buttons().size(), 2);
  EXPECT_EQ(alert.buttons().at(0).title, "Ok");
  EXPECT_EQ(alert.buttons().at(1).title, "Cancel");
  EXPECT_TRUE(lines.contains("Cancel Tapped"));

  // That a request is absent can only be judged after some time. Checked at once, this would pass
  // even with a request still on its way.
  QTest::qWait(200);
  EXPECT_TRUE(server->requestsTo("logout").empty());
  EXPECT_EQ(mainContentClass(home->window), "SplitViewController");
  // The highlight moves to option 6 before the question is answered, and cancelling does not move
  // it back, while the content pane stays as it was.
  EXPECT_EQ(sidebar->previouslySelectedBtnTag, 6);
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isLogin));
}

TEST_F(Sidebar, ASignOutTheServiceAcceptsShowsTheLaunchScreenAndThenTheSignInSheet) {
  open({{PreferenceKey::userEmail, "user@example.com"}});
  serve();
  // Queued before the click, so that the reply is ready when the request comes in.
  server->queueReply("logout", DevServer::Reply::json(200, {{"status", true},
                                                            {"code", 200},
                                                            {"msg", "Logged out"},
                                                            {"version", "1"},
                                                            {"data", nlohmann::json::array()}}));
  // The block-list screen goes with the sidebar that made it (its PIN check held it).
  const std::weak_ptr<BlockAppsViewController> blockApps = home->openBlockApps();
  const std::weak_ptr<SidebarViewController> oldSidebar = sidebar;
  // The test gives up each strong reference it holds. With one left, the weak pointers could never
  // expire and the wait below would fail whatever the program does.
  sidebar.reset();
  home->sidebar.reset();
  home->home.reset();
  // The window still holds the sidebar, so lock() succeeds. The temporary it returns lives to the
  // end of the statement and keeps the sidebar alive until its own click handler has returned.
  oldSidebar.lock()->optionButton(6)->click();

  ASSERT_TRUE(waitUntil([&] { return mainContentClass(home->window) == "ViewController"; }));
  EXPECT_TRUE(waitUntil([&] { return oldSidebar.expired() && blockApps.expired(); }));
  EXPECT_EQ(server->requestsTo("logout").size(), 1u);
  EXPECT_TRUE(server->requestsTo("logout").front().form.isEmpty());
  // Equal minimum and maximum sizes fix the window at 795 by 594, so the launch screen cannot be
  // resized.
  EXPECT_EQ(home->window->minimumSize(), QSize(795, 594));
  EXPECT_EQ(home->window->maximumSize(), QSize(795, 594));
  EXPECT_FALSE(home->window->titlebarAppearsTransparent());
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_FALSE(defaults.boolForKey(PreferenceKey::isLogin));
  EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isLoggedOut));
  // The address outlives the sign-out, though the signed-in state does not.
  EXPECT_EQ(defaults.stringForKey(PreferenceKey::userEmail), "user@example.com");

  // The new launch screen routes to the sign-in sheet.
  ASSERT_TRUE(waitUntil([&] { return home->window->attachedSheet() != nullptr; }));
  ASSERT_TRUE(logInSheet);
  EXPECT_EQ(home->window->attachedSheet(), logInSheet->window());
}

TEST_F(Sidebar, ASignOutTheServiceRefusesLeavesTheUserSignedIn) {
  open();
  serve();
  // The refusal is in the body, not in the HTTP status: the reply is a 200 whose "status" is
  // false. Code that looked only at the HTTP status would sign the user out here.
  server->queueReply("logout", DevServer::Reply::json(200, {{"status", false},
                                                            {"code", 400},
                                                            {"msg", "No"},
                                                            {"version", "1"},
                                                            {"data", nlohmann::json::array()}}));
  home->choose(6);
  ASSERT_TRUE(waitUntil([&] { return server->requestsTo("logout").size() == 1; }));
  // The request has arrived, but its reply still has to travel back and be handled. Without this
  // wait the expectations below would look at the state before the refusal.
  QTest::qWait(200);
  EXPECT_EQ(mainContentClass(home->window), "SplitViewController");
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isLogin));
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isLoggedOut));
}

// The sign-out's PIN check follows "isPinEnable", as the other guarded actions do, also where it
// and "isPinSeted" differ.
struct SignOutGateCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // and underscores only.
  const char* name;
  bool pinSet;
  bool pinEnabled;
};

// Takes open() and serve() from Sidebar and adds only the parameter, so each case runs against a
// home screen and server of its own.
class SignOutGate : public Sidebar, public ::testing::WithParamInterface<SignOutGateCase> {};

TEST_P(SignOutGate, AsksForThePinExactlyWhilePinProtectionIsOn) {
  const SignOutGateCase& c = GetParam();
  open();
  serve();
  // A session the server knows: the PIN check's status sync keeps the user signed in.
  const auto account = server->addAccount("ada@example.org", "secret-password");
  ASSERT_TRUE(
      platform::Keychain::write(KeychainItem::loginToken, QString::fromLatin1(account.token)));
  // After the sidebar was shown, which sets "isPinEnable" from "isPinSeted".
  auto& defaults = platform::UserDefaults::standard();
  // Both flags are written by hand after the launch. Passed to open() instead, "isPinEnable" would
  // be overwritten with the value of "isPinSeted", and the two could never differ.
  defaults.setBool(PreferenceKey::isPinSeted, c.pinSet);
  defaults.setBool(PreferenceKey::isPinEnable, c.pinEnabled);
  // Index 0 is "Ok", so the question is always passed and only the PIN check can hold the sign-out
  // back.
  platform::Alert::setTestAnswerer([](const platform::Alert&) { return 0; });

  home->choose(6);

  if (c.pinEnabled) {
    // The sidebar keeps the gate while its sheet is open. The sign-out waits there, so no request
    // may leave and the user stays signed in.
    ASSERT_TRUE(sidebar->signOutGate);
    EXPECT_EQ(home->window->attachedSheet(), sidebar->signOutGate->window());
    QTest::qWait(300);
    EXPECT_TRUE(server->requestsTo("logout").empty());
    EXPECT_EQ(mainContentClass(home->window), "SplitViewController");
    EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isLogin));
  } else {
    // Without protection the request goes out straight after "Ok", and no gate is ever made.
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("logout").size() == 1; }));
    EXPECT_FALSE(sidebar->signOutGate);
    EXPECT_TRUE(waitUntil([&] { return mainContentClass(home->window) == "ViewController"; }));
    EXPECT_FALSE(defaults.boolForKey(PreferenceKey::isLogin));
  }
}

// Only the two mixed states are listed, since they tell the flags apart. With a PIN recorded and
// protection off, the sign-out goes through; with protection on and no PIN recorded, the sheet
// opens. Code that followed "isPinSeted" would fail both.
INSTANTIATE_TEST_SUITE_P(States, SignOutGate,
                         ::testing::Values(SignOutGateCase{"pinSetProtectionOff", true, false},
                                           SignOutGateCase{"protectionOnNoPinRecorded", false,
                                                           true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Sidebar, TurningThePinSwitchOnWithoutAPinOpensTheSetUpSheetAndLeavesItOff) {
  open();
  ASSERT_FALSE(sidebar->switch_->isChecked());
  sidebar->switch_->click();
  // The click itself has checked the switch, so the sidebar must have put it back: protection
  // cannot be on before there is a PIN to ask for.
  EXPECT_FALSE(sidebar->switch_->isChecked());
  EXPECT_EQ(home->window->attachedSheet(), sidebar->windowController->window());
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinEnable));
}

TEST_F(Sidebar, WithAPinSetTheSwitchFollowsItAndTurningItOffOpensANewPinOffSheetEachTime) {
  // Signed out of the PIN at start, so that the home screen shows with a PIN set.
  open({{PreferenceKey::isPinSeted, true}, {PreferenceKey::isLoggedOut, true}});
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_TRUE(sidebar->switch_->isChecked());
  EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isPinEnable));

  sidebar->switch_->click();
  EXPECT_FALSE(sidebar->switch_->isChecked());
  ASSERT_TRUE(sidebar->window);
  // Kept to compare with the controller made the second time, which must be another one.
  const auto first = sidebar->window;
  EXPECT_EQ(home->window->attachedSheet(), first->window());
  // Turning the switch off only asks for the PIN. The stored flag stays true while the sheet is
  // open, so leaving the sheet cannot end the protection.
  EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isPinEnable));
  // Takes the first sheet off the window, so that the attached sheet checked at the end can only
  // be the second one.
  home->window->endSheet(first->window());

  sidebar->switch_->click();  // on: a PIN is set
  EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isPinEnable));
  sidebar->switch_->click();  // off again
  EXPECT_NE(sidebar->window, first);
  EXPECT_EQ(home->window->attachedSheet(), sidebar->window->window());
}

TEST_F(Sidebar, ThePinStateNotificationSetsTheSwitchAndPinEnable) {
  open();
  auto& center = platform::NotificationCenter::defaultCenter();
  auto& defaults = platform::UserDefaults::standard();
  // Despite its name, the notification carries the new state: true means that protection is on.
  center.post(NotificationName::pinProtectionOff, QVariant(true));
  EXPECT_TRUE(sidebar->switch_->isChecked());
  EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isPinEnable));
  center.post(NotificationName::pinProtectionOff, QVariant(false));
  EXPECT_FALSE(sidebar->switch_->isChecked());
  EXPECT_FALSE(defaults.boolForKey(PreferenceKey::isPinEnable));
  // A number counts as a Boolean here, so 1 turns the switch on. This also sets the state from
  // which the next post has to bring it back.
  center.post(NotificationName::pinProtectionOff, QVariant(1));
  EXPECT_TRUE(sidebar->switch_->isChecked());
  // Text counts as off. QVariant's own toBool() would make true of "yes", so a plain conversion in
  // the handler would fail here.
  center.post(NotificationName::pinProtectionOff, QVariant("yes"));
  EXPECT_FALSE(sidebar->switch_->isChecked());
}

TEST_F(Sidebar, ALanguageChangeSetsTheTextsAgainOnlyForATextObject) {
  // Built here and not by open(), because the strings have to be changed between the construction
  // and the launch.
  home = std::make_unique<HomeScreen>();
  const QString resources = home->app->useResourceCopy();
  QFile french(resources + "/fr.strings");
  ASSERT_TRUE(french.open(QIODevice::Append));
  // The literal is split after \xA9 because a hex escape takes in every hex digit that follows,
  // and the "c" of "connexion" is one. The French text at the end of this file is split before an
  // "e" for the same reason.
  french.write(
      "\n\"Logout\" = \"D\xC3\xA9"
      "connexion\";\n");
  french.close();
  ASSERT_TRUE(home->launch());
  sidebar = home->sidebar;
  platform::UserDefaults::standard().setObject(PreferenceKey::currentLanguage, "fr");
  auto& center = platform::NotificationCenter::defaultCenter();
  // The language is already "fr" at this point, so only the kind of object posted keeps the text
  // English: a number is ignored, a string is acted on.
  center.post(NotificationName::updateChooseLanguage, QVariant(1));
  EXPECT_EQ(sidebar->lblLogout->text(), "Logout");
  center.post(NotificationName::updateChooseLanguage, QVariant("fr"));
  EXPECT_EQ(sidebar->lblLogout->text(), QString::fromUtf8("D\xC3\xA9"
                                                          "connexion"));
}

// A label shows its whole text when each word fits on a line and all its lines fit in it.
bool showsWholeText(const QLabel* label) {
  const QFontMetrics metrics(label->font());
  const QRect room = label->contentsRect();
  // Checked word by word because wrapping breaks only between words: one too wide would run over
  // the side, and the height measured below would not show it.
  for (const QString& word : label->text().split(u' '))
    if (metrics.horizontalAdvance(word) > room.width()) return false;
  // In a room 100 wide, words of 60 and 70 each fit but not side by side, so the text wraps to two
  // lines and both must fit in the height.
  return metrics.boundingRect(room, Qt::TextWordWrap, label->text()).height() <= room.height();
}

TEST_F(Sidebar, EveryLabelShowsItsWholeTextInEnglishAndInFrench) {
  open();
  // Measured only once the window is on screen, because before that the labels need not have their
  // final sizes.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(home->window));
  const QList<QLabel*> labels = {sidebar->lblPinProtection, sidebar->firstOptionLbl,
                                 sidebar->lblAppBlockList,  sidebar->lblWebsiteBlockList,
                                 sidebar->lblSetting,       sidebar->lblFAQ,
                                 sidebar->lblLogout};
  for (const char* language : {"en", "fr"}) {
    SCOPED_TRACE(language);
    platform::UserDefaults::standard().setObject(PreferenceKey::currentLanguage, language);
    platform::NotificationCenter::defaultCenter().post(NotificationName::updateChooseLanguage,
                                                       QVariant(language));
    // The options take their new heights once the layout has run.
    waitUntil([&] { return std::all_of(labels.begin(), labels.end(), showsWholeText); }, 2000);
    // The wait above may run out without failing the test. This loop then names each label that is
    // still cut off, and the trace adds the language.
    for (const QLabel* label : labels)
      EXPECT_TRUE(showsWholeText(label)) << label->text().toStdString();
  }
  // Shows that the French texts were really in place, so that the second round did not just
  // measure the English ones again.
  EXPECT_EQ(sidebar->lblAppBlockList->text(),
            QString::fromUtf8("Liste des applications bloqu\xC3\xA9"
                              "es"));
}

}  // namespace
