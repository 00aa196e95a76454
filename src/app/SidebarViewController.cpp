#include "app/SidebarViewController.h"

#include "app/AppDelegate.h"
#include "blocking/ApplicationBlocker.h"
#include "blocking/BlackListWebsitesViewController.h"
#include "blocking/BlockAppsViewController.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/PreferenceKeys.h"
#include "pages/FAQWC.h"
#include "pages/SettingsViewController.h"
#include "pin/PendingPinAction.h"
#include "pin/PinProtectionOff.h"
#include "pin/PinProtectionWC.h"
#include "pin/VerifyPin.h"
#include "platform/Alert.h"
#include "platform/AppleScript.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/MacPaths.h"
#include "platform/Process.h"
#include "platform/SplitViewController.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/Workspace.h"
#include "protection/ProtectionViewController.h"
#include "protection/Shell.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

#include <QApplication>
#include <QGridLayout>
#include <QPainter>
#include <QHash>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr char tagProperty[] = "tag";
constexpr int optionHeight = 40;
constexpr int imageSize = 20;

// A missing button, or a property that is absent or not a number, gives 0. No option uses 0:
// entryForTag finds no entry for it and the switch in selectOption falls to its default.
int tagOf(const QObject* button) {
  bool ok = false;
  const int tag = button ? button->property(tagProperty).toInt(&ok) : 0;
  return ok ? tag : 0;
}

QFont optionFont(QFont::Weight weight) {
  QFont font = QApplication::font();
  font.setPointSizeF(11);
  font.setWeight(weight);
  return font;
}

// The entry for a tag (entry tag - 1); nothing when the tag has none.
std::optional<QString> entryForTag(const QStringList& list, int tag) {
  if (tag < 1 || tag > list.size()) return std::nullopt;
  return list.at(tag - 1);
}

// A path as one word of a zsh command line: unchanged when it holds only plain characters
// (so the Mac's "/Applications" stays as it is), else in single quotes.
QString shellWord(const QString& path) {
  const auto plain = [](QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           QStringView(u"_./+-").contains(c);
  };
  // The test for emptiness is needed because all_of is true for an empty range; an empty path
  // becomes '' and so remains a word of the command instead of vanishing from it.
  if (!path.isEmpty() && std::all_of(path.begin(), path.end(), plain)) return path;
  QString quoted = path;
  // Nothing can be escaped inside single quotes, so each quote in the path closes the quoted part,
  // adds an escaped quote and opens a new part: it's becomes 'it'\''s'.
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The one-line script that answers the bundle identifier of the application named by its
// first run argument.
const QStringList identifierScript = {QStringLiteral("on run argv"),
                                      QStringLiteral("return id of application (item 1 of argv)"),
                                      QStringLiteral("end run")};

}  // namespace

SidebarOptionBox::SidebarOptionBox(QWidget* parent) : QFrame(parent) {}

// White at 18 %, with corners of 6 pixels' radius. Painted here rather than by a style sheet:
// the sidebar is the only part of the home screen that would need one, and the style sheet
// engine it would load stays in memory for as long as the screen is up.
void SidebarOptionBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // An alpha of 46 out of 255 is the 18 %.
  painter.setBrush(QColor(255, 255, 255, 46));
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

SidebarImageView::SidebarImageView(QWidget* parent) : QLabel(parent) {
  setFixedSize(imageSize, imageSize);
}

void SidebarImageView::setImageName(const QString& name) {
  imageName_ = name;
  setPixmap(platform::namedImage(name).pixmap(imageSize, imageSize));
}

// The listing command is put together once, here; for the folder /Applications it reads "ls
// /Applications".
SidebarViewController::SidebarViewController()
    : appDelegate(sharedAppDelegate()),
      windowController(std::make_shared<PinProtectionWC>(QStringLiteral("PinProtectionWC"))),
      shared(std::make_unique<platform::Workspace>()),
      getApplicationCommand(QStringLiteral("ls ") +
                            shellWord(platform::MacPaths::applicationsFolder())) {}

SidebarViewController::~SidebarViewController() {
  // The PIN check holds the block-list screen strongly; it goes with its sidebar.
  if (blockAppsVC && blockAppsVC->verifyPinWC)
    blockAppsVC->verifyPinWC->blockAppsViewController.reset();
}

// Builds one option row and hands its text label back through `label`. selectOption later finds
// the box, image and label among the direct children of the button's parent, so all four have to
// stay siblings in one container.
QWidget* SidebarViewController::makeOption(QWidget* parent, int tag, const QString& name,
                                           QLabel** label) {
  auto* container = new QWidget(parent);
  container->setObjectName(name + QStringLiteral("Option"));
  // An option grows beyond its height when its label needs more lines (longer French labels).
  container->setMinimumHeight(optionHeight);
  auto* grid = new QGridLayout(container);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(8);
  // In this order: the box, the image, the label, the button (on top of the others).
  auto* box = new SidebarOptionBox(container);
  box->setObjectName(name + QStringLiteral("Box"));
  box->hide();
  auto* image = new SidebarImageView(container);
  image->setObjectName(name + QStringLiteral("ImgView"));
  if (const auto plain = entryForTag(arrImages, tag)) image->setImageName(*plain);
  auto* text = new QLabel(container);
  text->setFont(optionFont(QFont::Normal));
  // Longer labels (French) take a second line rather than being cut.
  text->setWordWrap(true);
  auto* button = new SidebarOptionButton(container);
  button->setObjectName(QStringLiteral("btnOption%1").arg(tag));
  button->setFlat(true);
  button->setProperty(tagProperty, tag);
  // The box and the button both span the three columns, so the highlight covers the whole row and
  // a click anywhere on it reaches the button. The spacer in column 0 only indents the image.
  grid->addWidget(box, 0, 0, 1, 3);
  grid->addItem(new QSpacerItem(12, 1), 0, 0);
  grid->addWidget(image, 0, 1);
  grid->addWidget(text, 0, 2);
  grid->addWidget(button, 0, 0, 1, 3);
  grid->setColumnStretch(2, 1);
  // With `this` as the context object, the connection ends with the sidebar as well as with the
  // button, so the captured pointers are not used after either is gone.
  connect(button, &QPushButton::clicked, this, [this, button] { selectOption(button); });
  optionButtons_.append(button);
  *label = text;
  return container;
}

void SidebarViewController::loadView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("sidebar"));
  view->setMinimumWidth(200);
  view->setMaximumWidth(200);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(8, 16, 8, 16);
  layout->setSpacing(6);

  topViewInSideBar = new QWidget(view);
  topViewInSideBar->setObjectName(QStringLiteral("topViewInSideBar"));
  auto* top = new QVBoxLayout(topViewInSideBar);
  top->setContentsMargins(0, 0, 0, 0);
  auto* logo = new QLabel(topViewInSideBar);
  logo->setObjectName(QStringLiteral("appLogo"));
  logo->setPixmap(platform::namedImage(QStringLiteral("appLogo")).pixmap(64, 64));
  logo->setAlignment(Qt::AlignCenter);
  top->addWidget(logo);
  auto* pinRow = new QHBoxLayout;
  lblPinProtection = new QLabel(topViewInSideBar);
  lblPinProtection->setObjectName(QStringLiteral("lblPinProtection"));
  lblPinProtection->setWordWrap(true);
  switch_ = new QCheckBox(topViewInSideBar);
  switch_->setObjectName(QStringLiteral("switch"));
  pinRow->addWidget(lblPinProtection, 1);
  pinRow->addWidget(switch_);
  top->addLayout(pinRow);
  layout->addWidget(topViewInSideBar);

  backViewOfSideBarButtons = new QWidget(view);
  backViewOfSideBarButtons->setObjectName(QStringLiteral("backViewOfSideBarButtons"));
  auto* options = new QVBoxLayout(backViewOfSideBarButtons);
  options->setContentsMargins(0, 0, 0, 0);
  options->setSpacing(2);
  QLabel* label = nullptr;
  QWidget* first = makeOption(backViewOfSideBarButtons, 1, QStringLiteral("firstOption"), &label);
  firstOptionLbl = label;
  firstOptionLbl->setObjectName(QStringLiteral("firstOptionLbl"));
  // The first option's box and image are kept as outlets because viewDidLoad highlights them
  // before any click; the other options need only their labels, for the localized texts.
  firstOptionBox = first->findChild<SidebarOptionBox*>();
  firstOptionImgView = first->findChild<SidebarImageView*>();
  options->addWidget(first);
  // Each entry points at the member that receives the label made for it, so the loop below both
  // builds the rows and fills the outlets that applyLocalizedTexts uses without a null check.
  const struct {
    int tag;
    const char* name;
    const char* labelName;
    QPointer<QLabel>* outlet;
  } others[] = {
      {2, "appBlockList", "lblAppBlockList", &lblAppBlockList},
      {3, "websiteBlockList", "lblWebsiteBlockList", &lblWebsiteBlockList},
      {4, "setting", "lblSetting", &lblSetting},
      {5, "faq", "lblFAQ", &lblFAQ},
      {6, "logout", "lblLogout", &lblLogout},
  };
  for (const auto& option : others) {
    options->addWidget(
        makeOption(backViewOfSideBarButtons, option.tag, QLatin1String(option.name), &label));
    label->setObjectName(QLatin1String(option.labelName));
    *option.outlet = label;
  }
  extraView = new QWidget(backViewOfSideBarButtons);
  extraView->setObjectName(QStringLiteral("extraView"));
  auto* extra = new QVBoxLayout(extraView);
  extra->setContentsMargins(0, 0, 0, 0);
  extra->addWidget(makeOption(extraView, 7, QStringLiteral("websiteOrCategoryBlocking"), &label));
  label->setObjectName(QStringLiteral("lblWebsiteOrCategoryBlocking"));
  lblWebsiteOrCategoryBlocking = label;
  options->addWidget(extraView);
  layout->addWidget(backViewOfSideBarButtons);
  layout->addStretch();

  // The signal is clicked and not toggled: setChecked from code does not emit it, so
  // pinStateChanged can set the switch without starting pinSwitchChanged and its sheets.
  connect(switch_, &QCheckBox::clicked, this, [this] { pinSwitchChanged(switch_); });
  setView(view);
}

// Answers null when no option carries the tag, so a caller has to test the result.
QAbstractButton* SidebarViewController::optionButton(int tag) const {
  for (QAbstractButton* button : optionButtons_) {
    if (tagOf(button) == tag) return button;
  }
  return nullptr;
}

void SidebarViewController::viewDidLoad() {
  extraViewHeightCons = 0;
  extraView->setFixedHeight(extraViewHeightCons);
  extraView->hide();
  applyLocalizedTexts();

  // The first option is highlighted by hand, without selectOption, so no content is swapped in
  // here. The previous-selection fields are filled to match; otherwise the first click on another
  // option would leave this one highlighted too.
  firstOptionBox->show();
  firstOptionImgView->setImageName(QStringLiteral("shieldSelected"));
  firstOptionLbl->setFont(optionFont(QFont::Medium));
  previousSelectedBox = firstOptionBox;
  previousSelectedImageView = firstOptionImgView;
  previouslySelectedLabel = firstOptionLbl;
  previouslySelectedBtnTag = 1;

  // Runs a listing and one script lookup per application before it returns, so loading the view
  // takes as long as they do. It appends to its lists, which fits one call per sidebar.
  getApplications();

  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(
      this, NotificationName::pinProtectionOff,
      [this](const platform::Notification& notification) { pinStateChanged(notification); });
  center.addObserver(this, NotificationName::updateChooseLanguage,
                     [this](const platform::Notification& notification) {
                       if (notification.object.typeId() == QMetaType::QString)
                         applyLocalizedTexts();
                     });
}

void SidebarViewController::viewWillAppear() {
  // The saved flag goes out as a notification rather than straight to the switch, so that it takes
  // the same path as later changes: pinStateChanged, registered in viewDidLoad, receives it. A
  // true value reads as 1 there and turns the switch on.
  platform::NotificationCenter::defaultCenter().post(
      NotificationName::pinProtectionOff,
      platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinSeted));
}

void SidebarViewController::applyLocalizedTexts() {
  // The labels exist only once loadView has run, and they are used below without further checks.
  if (!isViewLoaded()) return;
  firstOptionLbl->setText(localized(QStringLiteral("Protection On/Off")));
  lblPinProtection->setText(localized(QStringLiteral("Pin Protection")));
  lblAppBlockList->setText(localized(QStringLiteral("App Block List")));
  lblWebsiteBlockList->setText(localized(QStringLiteral("Website Black List")));
  lblSetting->setText(localized(QStringLiteral("Settings")));
  lblFAQ->setText(localized(QStringLiteral("FAQ")));
  lblLogout->setText(localized(QStringLiteral("Logout")));
}

void SidebarViewController::selectOption(QAbstractButton* button) {
  if (!button) return;
  // The sidebar may be replaced (sign-out) while it handles the option.
  const auto self = sharedAs<SidebarViewController>();
  // The old highlight is removed before the new one is set, so a second click on the current
  // option ends with it highlighted. Going from option 1 to option 2, for instance, hides box 1,
  // restores image entry 0 and returns label 1 to normal weight before row 2 is touched.
  if (previousSelectedBox) previousSelectedBox->hide();
  if (previousSelectedImageView) {
    if (const auto plain = entryForTag(arrImages, previouslySelectedBtnTag))
      previousSelectedImageView->setImageName(*plain);
  }
  if (previouslySelectedLabel) previouslySelectedLabel->setFont(optionFont(QFont::Normal));

  const int tag = tagOf(button);
  if (QWidget* container = button->parentWidget()) {
    for (QObject* child : container->children()) {
      // The order of these tests matters: a SidebarImageView is also a QLabel, so it has to be
      // recognised before the plain label, or it would be stored as the selected text label.
      if (auto* box = qobject_cast<SidebarOptionBox*>(child)) {
        box->show();
        previousSelectedBox = box;
      } else if (auto* image = qobject_cast<SidebarImageView*>(child)) {
        if (const auto selected = entryForTag(arrSelectedImages, tag))
          image->setImageName(*selected);
        previousSelectedImageView = image;
        previouslySelectedBtnTag = tag;
      } else if (auto* label = qobject_cast<QLabel*>(child)) {
        label->setFont(optionFont(QFont::Medium));
        previouslySelectedLabel = label;
      }
    }
  }

  // Each screen is created on its first use and then kept, so it comes back in the state it was
  // left in. Tags 3 and 7 share one screen.
  switch (tag) {
    case 1:
      if (!protectionVC) protectionVC = std::make_shared<ProtectionViewController>();
      showContent(protectionVC);
      break;
    case 2:
      if (!blockAppsVC) blockAppsVC = std::make_shared<BlockAppsViewController>();
      // An empty list is not copied, so it cannot replace what the screen already holds.
      if (!wholeData.isEmpty()) blockAppsVC->wholeData = wholeData;
      showContent(blockAppsVC);
      break;
    case 3:
    case 7:
      if (!blackListWebsiteVC)
        blackListWebsiteVC = std::make_shared<BlackListWebsitesViewController>();
      showContent(blackListWebsiteVC);
      break;
    case 4:
      if (!settingsVC) settingsVC = std::make_shared<SettingsViewController>();
      showContent(settingsVC);
      break;
    case 5:
      openFAQ();
      break;
    case 6:
      confirmSignOut();
      break;
    default:
      break;
  }
}

void SidebarViewController::showContent(
    const std::shared_ptr<platform::ViewController>& viewController) {
  auto* split = dynamic_cast<platform::SplitViewController*>(parentViewController());
  if (!split || !viewController) return;
  const auto items = split->splitViewItems();
  if (items.size() < 2) return;
  auto item = std::make_shared<platform::SplitViewItem>();
  item->viewController = viewController;
  split->replaceSplitViewItem(items[1], item);
  // A screen that was shown before left the pane hidden; it comes back visible.
  if (viewController->isViewLoaded()) viewController->view()->show();
}

void SidebarViewController::openFAQ() {
  showBlockPage = false;
  // An FAQ window that is still held is closed first, so repeated clicks leave one open.
  if (wc) {
    wc->close();
    wc.reset();
  }
  wc = std::make_shared<FAQWC>(QStringLiteral("FAQWC"));
  if (platform::Window* faq = wc->window()) faq->orderFront();
}

void SidebarViewController::confirmSignOut() {
  platform::Alert alert;
  alert.messageText = localized(QStringLiteral("Are you sure?"));
  alert.informativeText =
      localized(QStringLiteral("Any changes done while logged out will not be synced"));
  alert.addButton(localized(QStringLiteral("Ok")));
  alert.addButton(localized(QStringLiteral("Cancel")));
  alert.alertStyle = platform::Alert::Style::warning;
  const int response = alert.runModal();
  if (response == platform::Alert::firstButtonReturn) {
    diagnostics::line(QStringLiteral("OK Tapped"));
    // Signed out, the next account could lift the protection without this PIN: while PIN
    // protection is on, the sign-out waits for it, as every other guarded action does.
    if (!platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinEnable)) {
      sendSignOutRequest();
      return;
    }
    pendingPinAction = PendingPinAction::signOut;
    if (!signOutGate) {
      signOutGate = std::make_shared<VerifyPin>(QStringLiteral("VerifyPin"));
      signOutGate->sidebarViewController = sharedAs<SidebarViewController>();
    }
    if (appDelegate && appDelegate->mainWindow)
      appDelegate->mainWindow->beginSheet(signOutGate->window());
  } else if (response == platform::Alert::firstButtonReturn + 1) {
    diagnostics::line(QStringLiteral("Cancel Tapped"));
  } else {
    diagnostics::line(QStringLiteral("No option"));
  }
}

void SidebarViewController::sendSignOutRequest() {
  // Only a weak pointer goes into the callbacks, so a request under way does not keep the sidebar
  // alive. If the sidebar is gone when the answer comes, handleLogoutResponse still runs but
  // signOutCompleted does not.
  const std::weak_ptr<SidebarViewController> weak = sharedAs<SidebarViewController>();
  ApiManager::shared().request(WebService::logout, {}, &CommonWS::printApiError,
                               [weak](const std::optional<QByteArray>& body) {
                                 CommonWS::shared().handleLogoutResponse(body, [weak](bool status) {
                                   if (const auto self = weak.lock())
                                     self->signOutCompleted(status);
                                 });
                               });
}

void SidebarViewController::signOutCompleted(bool status) {
  if (!status) return;
  diagnostics::line(QStringLiteral("User logged out"));
  // Replacing the window's content below can release the last other reference to this sidebar;
  // this one keeps it alive until the method ends.
  const auto self = sharedAs<SidebarViewController>();
  if (!appDelegate || !appDelegate->mainWindow) return;
  const auto storyboard = platform::Storyboard::named(QStringLiteral("Main"));
  const auto launchScreen =
      storyboard
          ? storyboard->instantiate<platform::ViewController>(QStringLiteral("ViewController"))
          : nullptr;
  // The launch screen is obtained before anything is altered, so a failure here leaves the home
  // screen and the login flags as they were.
  if (!launchScreen) return;
  platform::Window* mainWindow = appDelegate->mainWindow;
  // The same content size as MainWindowController::loadWindow sets for the launch screen.
  mainWindow->setFixedContentSize(QSize(795, 594));
  mainWindow->setTitlebarAppearsTransparent(false);
  mainWindow->setContentViewController(launchScreen);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(PreferenceKey::isLogin, false);
  defaults.setBool(PreferenceKey::isLoggedOut, true);
}

void SidebarViewController::pinSwitchChanged(QAbstractButton* pinSwitch) {
  if (!pinSwitch) return;
  auto& defaults = platform::UserDefaults::standard();
  platform::Window* mainWindow = platform::Application::shared().mainWindow();
  // The click has already flipped the switch, so isChecked tells what the user asked for. Turning
  // it on with a PIN set only saves the preference. Without a PIN the switch goes back to off and
  // the sheet of windowController is shown.
  if (pinSwitch->isChecked()) {
    if (defaults.boolForKey(PreferenceKey::isPinSeted)) {
      defaults.setBool(PreferenceKey::isPinEnable, true);
      return;
    }
    pinSwitch->setChecked(false);
    if (mainWindow) mainWindow->beginSheet(windowController->window());
    return;
  }
  // Turning the switch off saves nothing here: the preference stays as it is until a
  // pinProtectionOff notification reaches pinStateChanged. A new controller is made each time and
  // kept in `window` while its sheet is up.
  window = std::make_shared<PinProtectionOff>(QStringLiteral("PinProtectionOff"));
  if (mainWindow) mainWindow->beginSheet(window->window());
}

void SidebarViewController::pinStateChanged(const platform::Notification& notification) {
  // Only a value that converts to 1 counts as on; true does, while false, other numbers and text
  // that is not a number turn the switch and the preference off.
  const bool on = notification.object.toLongLong() == 1;
  if (switch_) switch_->setChecked(on);
  platform::UserDefaults::standard().setBool(PreferenceKey::isPinEnable, on);
}

namespace {

// The entries of a folder in the order a listing of it printed them, one line feed after each.
// A name is a whole directory entry, so a name that holds line feeds is taken whole rather than
// as several names; where a stretch of the listing could be read as one longer entry or as a
// shorter one, the longer one is taken. Lines that name no entry (an error the tool printed) are
// passed over, and every entry is taken at most once.
QList<QByteArray> entriesAsListed(const QByteArray& listing, const QList<QByteArray>& entries) {
  // Candidates by their first line, the longest first.
  QHash<QByteArray, QList<qsizetype>> byFirstLine;
  // Suppose the folder holds "A" and "A\nB.app", and the listing starts "A\nB.app\n". Both entries
  // are filed under the first line "A", with the 7-byte one in front after the sort. It matches
  // bytes 0 to 6 and a line feed follows at 7, so it is taken and reading goes on at 8.
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QByteArray& entry = entries.at(i);
    const qsizetype lineFeed = entry.indexOf('\n');
    byFirstLine[lineFeed < 0 ? entry : entry.first(lineFeed)].append(i);
  }
  for (QList<qsizetype>& candidates : byFirstLine) {
    std::stable_sort(candidates.begin(), candidates.end(), [&](qsizetype a, qsizetype b) {
      return entries.at(a).size() > entries.at(b).size();
    });
  }
  QList<bool> taken(entries.size(), false);
  QList<QByteArray> listed;
  qsizetype at = 0;
  while (at < listing.size()) {
    qsizetype lineEnd = listing.indexOf('\n', at);
    // A last line without a line feed ends at the end of the listing; `next` then lies past it and
    // the loop stops.
    if (lineEnd < 0) lineEnd = listing.size();
    qsizetype next = lineEnd + 1;
    for (const qsizetype i : byFirstLine.value(listing.mid(at, lineEnd - at))) {
      const QByteArray& entry = entries.at(i);
      const qsizetype end = at + entry.size();
      // A candidate has to be unused, fit in what remains, end at a line feed or at the end of the
      // listing, and match byte for byte. The length test comes before the comparison because the
      // view would otherwise reach past the listing's data.
      if (taken.at(i) || end > listing.size() ||
          (end < listing.size() && listing.at(end) != '\n') ||
          QByteArrayView(listing.constData() + at, entry.size()) != entry) {
        continue;
      }
      taken[i] = true;
      listed.append(entry);
      next = end + 1;
      break;
    }
    // Without a match only the current line is skipped; after a match reading resumes behind the
    // whole entry, however many lines it spans.
    at = next;
  }
  return listed;
}

}  // namespace

void SidebarViewController::getApplications() {
  // The bundles at the top level of the applications folder, this application's left out. The
  // listing gives the order; each name is one whole entry of the folder, read once.
  const QList<QByteArray> entries = entriesAsListed(
      shellBytes(getApplicationCommand), platform::Workspace::applicationsFolderEntries());
  for (const QByteArray& entry : entries) {
    const QString piece = QString::fromUtf8(entry);
    if (!piece.contains(QLatin1String(".app")) || piece == QLatin1String("TREVLIN.app")) continue;
    if (piece.toUtf8() != entry) {
      // The script tool takes names as text; this one cannot be named to it.
      diagnostics::line(QStringLiteral("Application name is not UTF-8, left out - ") + piece);
      continue;
    }
    titles.append(piece);
  }

  // Each name reaches the script tool only as its argument.
  const auto environment = platform::MacPaths::childExecEnvironment();
  QStringList answers;
  for (const QString& name : titles) {
    const platform::ProcessResult lookup = platform::runProcess(
        platform::AppleScript::osascriptPath(),
        platform::AppleScript::toolArguments(identifierScript, {name}), *environment);
    QString answer = lookup.launched ? QString::fromUtf8(lookup.output) : lookup.error;
    if (answer.contains(QLatin1Char('\n'))) answer.chop(1);
    bundles.append(answer);
    answers.append(answer);
  }

  // Applications without an identifier or a location go, each with its own name. The folder
  // is read once for all the lookups.
  QStringList identifiers = answers;
  for (QString& identifier : identifiers) {
    if (identifier.contains(QLatin1String("execution error"))) identifier.clear();
  }
  const QList<std::optional<QUrl>> locations =
      shared->urlsForApplicationsWithBundleIdentifiers(identifiers);
  QStringList found;
  QStringList foundIdentifiers;
  for (qsizetype i = 0; i < answers.size(); ++i) {
    if (!locations.at(i)) continue;
    found.append(titles.at(i));
    foundIdentifiers.append(identifiers.at(i));
    urlss.append(*locations.at(i));
  }
  titles = found;

  QStringList described;
  for (qsizetype i = 0; i < titles.size(); ++i) {
    ApplicationDetail detail;
    detail.icon = shared->iconForFile(urlss.at(i).toLocalFile());
    detail.name = QString(titles.at(i)).remove(QLatin1String(".app"));
    detail.state = false;
    detail.bundleIdentifier = foundIdentifiers.at(i);
    wholeData.append(detail);
    described.append(detail.description());
  }
  diagnostics::line(QStringLiteral("Whole Data - [") + described.join(QStringLiteral(", ")) +
                    QLatin1Char(']'));
  // An application blocked by name keeps its identifier from now on, whatever it is renamed.
  rememberBlockedIdentifiers(wholeData);
}
