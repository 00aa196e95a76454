/*
 * Builds the settings screen in code and keeps its texts and FAQ page in step with the chosen
 * language. loadView creates the widgets without texts; viewDidLoad then loads the page, queues
 * the texts and starts observing language changes. A choice in the menu goes through action1 or
 * action2 to changeLanguage, which stores the code and posts a notification. This controller's own
 * observer answers it by refreshing the texts and loading the page again, so the menu handlers do
 * neither themselves.
 */
#include "pages/SettingsViewController.h"

#include "account/EditAccountWindowController.h"
#include "app/AppDelegate.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "platform/Assets.h"
#include "platform/Bundle.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

SettingsViewController::SettingsViewController(QString nibName)
    : platform::ViewController(std::move(nibName)),
      appDel(sharedAppDelegate()),
      editAccountSheet(std::make_shared<EditAccountWindowController>(
          QStringLiteral("EditAccountWindowController"))) {}

SettingsViewController::~SettingsViewController() = default;

void SettingsViewController::loadView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("SettingsViewController"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);

  lblSetting = new QLabel(view);
  lblSetting->setObjectName(QStringLiteral("lblSetting"));
  layout->addWidget(lblSetting);

  segmentedControl = new QTabBar(view);
  segmentedControl->setObjectName(QStringLiteral("segmentedControl"));
  // The tabs start without titles; applyLocalizedTexts sets them by index. Tab 0 must stay the
  // account and tab 1 the about box, as segmentChanged relies on that order too.
  segmentedControl->addTab(QString());
  segmentedControl->addTab(QString());
  segmentedControl->setExpanding(false);
  segmentedControl->setDrawBase(false);
  layout->addWidget(segmentedControl, 0, Qt::AlignHCenter);

  emailBox = new QFrame(view);
  emailBox->setObjectName(QStringLiteral("emailBox"));
  emailBox->setFrameShape(QFrame::StyledPanel);
  auto* account = new QHBoxLayout(emailBox);
  lblEmail = new QLabel(emailBox);
  lblEmail->setObjectName(QStringLiteral("lblEmail"));
  emailTF = new QLineEdit(emailBox);
  emailTF->setObjectName(QStringLiteral("emailTF"));
  // The field only displays the address; editing starts from btnEdit, which opens a sheet.
  emailTF->setReadOnly(true);
  btnEdit = new QPushButton(emailBox);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  account->addWidget(lblEmail);
  account->addWidget(emailTF, 1);
  account->addWidget(btnEdit);
  layout->addWidget(emailBox);

  aboutUsBox = new QFrame(view);
  aboutUsBox->setObjectName(QStringLiteral("aboutUsBox"));
  auto* about = new QHBoxLayout(aboutUsBox);
  auto* logo = new QLabel(aboutUsBox);
  logo->setObjectName(QStringLiteral("appLogo"));
  logo->setPixmap(platform::namedImage(QStringLiteral("appLogo")).pixmap(48, 48));
  lblAboutTrevlin = new QLabel(aboutUsBox);
  lblAboutTrevlin->setObjectName(QStringLiteral("lblAboutTrevlin"));
  lblAboutTrevlin->setWordWrap(true);
  about->addWidget(logo);
  about->addWidget(lblAboutTrevlin, 1);
  layout->addWidget(aboutUsBox);

  auto* language = new QHBoxLayout;
  lblChangeLanguage = new QLabel(view);
  lblChangeLanguage->setObjectName(QStringLiteral("lblChangeLanguage"));
  popUpLanguage = new QComboBox(view);
  popUpLanguage->setObjectName(QStringLiteral("popUpLanguage"));
  language->addWidget(lblChangeLanguage);
  language->addWidget(popUpLanguage);
  language->addStretch();
  layout->addLayout(language);

  webView = new platform::WebView(view);
  webView->setObjectName(QStringLiteral("webView"));
  layout->addWidget(webView, 1);

  // The first addTab already makes tab 0 current and emits currentChanged. Connecting only now,
  // with both boxes made, keeps segmentChanged from running while they are still null.
  connect(segmentedControl, &QTabBar::currentChanged, this,
          [this] { segmentChanged(segmentedControl); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditTapped(btnEdit); });
  // The menu's items are made anew with each change of texts; item 0 is English, item 1 French.
  connect(popUpLanguage, &QComboBox::activated, this, [this](int index) {
    // activated is also sent when the user picks the item that is already current, so a repeated
    // choice is stored and posted again.
    if (index == 0) action1(popUpLanguage);
    if (index == 1) action2(popUpLanguage);
  });
  setView(view);
}

void SettingsViewController::viewDidLoad() {
  loadFAQPage();
  refreshTexts();
  // Tab 0 is already current after loadView, so this call emits no currentChanged, and the two
  // boxes have to be set by hand below.
  segmentedControl->setCurrentIndex(0);
  aboutUsBox->hide();
  emailBox->show();
  aboutUsBox->setStyleSheet(
      QStringLiteral("QFrame#aboutUsBox { border-radius: 12px; "
                     "background: palette(base); }"));
  platform::NotificationCenter::defaultCenter().addObserver(
      this, NotificationName::updateChooseLanguage,
      [this](const platform::Notification& notification) {
        updateLocalizationWithNotification(notification);
      });
  auto* shadow = new QGraphicsDropShadowEffect(aboutUsBox);
  // Without an offset, the blur spreads evenly around the box instead of falling to one side.
  shadow->setOffset(0, 0);
  shadow->setBlurRadius(3);
  shadow->setColor(Qt::lightGray);
  aboutUsBox->setGraphicsEffect(shadow);
  // The address is read once, as the view loads; nothing else in this class updates the field.
  emailTF->setText(platform::UserDefaults::standard()
                       .stringForKey(PreferenceKey::userEmail)
                       .value_or(QString()));
}

void SettingsViewController::loadFAQPage() {
  const QString page =
      interfaceLanguage() == u"fr" ? QStringLiteral("tl_faq_fr") : QStringLiteral("tl_faq_en");
  const QString path = platform::Bundle::main().pathForResource(page, QStringLiteral("html"));
  // When the page is missing, webURL and the page on display stay as they were.
  if (path.isEmpty()) return;
  webURL = platform::fileURLWithPath(path);
  if (webView) webView->load({webURL, 60});
}

// The work is only queued here, so a caller must not count on the new texts being in place when
// this returns.
void SettingsViewController::refreshTexts() {
  platform::MainQueue::async([self = sharedAs<SettingsViewController>()] {
    if (self) self->applyLocalizedTexts();
  });
}

void SettingsViewController::applyLocalizedTexts() {
  // The label pointers are null until loadView has run, so a call that comes before then must stop
  // here.
  if (!isViewLoaded()) return;
  lblSetting->setText(localized(QStringLiteral("Settings")));
  segmentedControl->setTabText(0, localized(QStringLiteral("Account")));
  segmentedControl->setTabText(1, localized(QStringLiteral("About Us")));
  lblEmail->setText(localized(QStringLiteral("Email")));
  btnEdit->setText(localized(QStringLiteral("Edit")));
  lblAboutTrevlin->setText(aboutTitleText());
  lblChangeLanguage->setText(localized(QStringLiteral("Change Language")));

  {
    // clear and addItem change the current index; the blocker keeps the menu from sending signals
    // while it is refilled. It ends with this block.
    const QSignalBlocker quiet(popUpLanguage);
    popUpLanguage->clear();
    popUpLanguage->addItem(localized(QStringLiteral("English")));
    popUpLanguage->addItem(localized(QStringLiteral("French")));
    const auto stored =
        platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage);
    // Only a stored "en" selects English; with no stored choice, or any other code, French is
    // selected.
    popUpLanguage->setCurrentIndex(stored && *stored == u"en" ? 0 : 1);
  }

  btnEdit->setStyleSheet(QStringLiteral(
      "QPushButton#btnEdit { background-color: rgba(12, 28, 140, 1.0); color: white; "
      "border: none; border-radius: 5px; padding: 4px 16px; }"));
  QFont title = QApplication::font();
  title.setPointSizeF(17);
  title.setWeight(QFont::DemiBold);
  lblSetting->setFont(title);
  QPalette palette = lblSetting->palette();
  // 0.85 * 255 = 216.75, rounded to 217.
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 217));  // black at alpha 0.85
  lblSetting->setPalette(palette);
}

void SettingsViewController::updateLocalizationWithNotification(
    const platform::Notification& notification) {
  // The object is checked for its type only. The code it carries is not used, because refreshTexts
  // and loadFAQPage look the language up themselves.
  if (notification.object.typeId() != QMetaType::QString) return;
  refreshTexts();
  loadFAQPage();
}

void SettingsViewController::action1(QObject*) {
  changeLanguage(QStringLiteral("English Selected"), QStringLiteral("en"), 0);
}

void SettingsViewController::action2(QObject*) {
  changeLanguage(QStringLiteral("French Selected"), QStringLiteral("fr"), 1);
}

// The index must match the item order in applyLocalizedTexts: French, for example, comes in as
// "fr" with index 1.
void SettingsViewController::changeLanguage(const QString& logText, const QString& code,
                                            int index) {
  diagnostics::line(logText);
  auto& defaults = platform::UserDefaults::standard();
  // The choice is stored before the notification is posted, so observers that read the preference
  // find the new code.
  defaults.setObject(PreferenceKey::currentLanguage, code);
  defaults.synchronize();
  // Setting the index from code does not emit activated, so this does not start another language
  // change.
  if (popUpLanguage) popUpLanguage->setCurrentIndex(index);
  platform::NotificationCenter::defaultCenter().post(NotificationName::updateChooseLanguage, code);
}

void SettingsViewController::segmentChanged(QObject* sender) {
  auto* control = qobject_cast<QTabBar*>(sender);
  if (!control) return;
  switch (control->currentIndex()) {
    case 0:
      aboutUsBox->hide();
      emailBox->show();
      break;
    case 1:
      aboutUsBox->show();
      emailBox->hide();
      break;
    // Any other index, such as -1 for no current tab, leaves both boxes unchanged.
    default:
      break;
  }
}

void SettingsViewController::btnEditTapped(QObject*) {
  // Without a main window to attach to, or without a sheet, the click does nothing.
  if (!appDel || !appDel->mainWindow || !editAccountSheet) return;
  platform::Window* sheet = editAccountSheet->window();
  if (!sheet) return;
  appDel->mainWindow->beginSheet(sheet);
}
