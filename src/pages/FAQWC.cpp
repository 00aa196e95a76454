/*
 * Builds the help window in two steps: loadWindow puts a search bar above a web view, and
 * windowDidLoad picks the address, styles the field and starts the load. The second step works
 * through the search and webView pointers that the first one sets. showBlockPage is read only in
 * windowDidLoad, so changing it later leaves a loaded window as it is.
 */
#include "pages/FAQWC.h"

#include "common/Configuration.h"
#include "common/Diagnostics.h"
#include "pages/WebPageWindow.h"
#include "platform/Bundle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

bool showBlockPage = false;

namespace {

// A rounded shade drawn over the search field.
class SearchFieldShade : public QWidget {
 public:
  SearchFieldShade() {
    setObjectName(QStringLiteral("searchFieldLayer"));
    // Clicks go through the shade to the search field under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // 0.1 * 255 = 25.5, rounded up to 26.
    painter.fillPath(path, QColor(0, 0, 0, 26));  // black at alpha 0.1
  }

 private:
  static constexpr qreal cornerRadius = 7;
};

}  // namespace

FAQWC::FAQWC(const QString& windowNibName) : platform::WindowController(windowNibName) {}

void FAQWC::loadWindow() {
  platform::WebView* view = nullptr;
  platform::Window* window = makeWebPageWindow(QSize(900, 640), &view);
  webView = view;

  auto* bar = new QWidget(window);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(12, 8, 12, 8);
  barLayout->addStretch();
  search = new QLineEdit(bar);
  search->setObjectName(QStringLiteral("search"));
  search->setFixedSize(260, 28);
  barLayout->addWidget(search);
  // The bar keeps the height of its field; the page takes all the room under it.
  bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Index 0 puts the bar above the page; this needs the window's layout to be a QVBoxLayout.
  auto* layout = qobject_cast<QVBoxLayout*>(window->layout());
  layout->insertWidget(0, bar);
  layout->setStretchFactor(view, 1);
  connect(search, &QLineEdit::returnPressed, this, [this] { searchAction(search); });
  setWindow(window);
}

void FAQWC::windowDidLoad() {
  if (showBlockPage) {
    const QString path = platform::Bundle::main().pathForResource(QStringLiteral("tl_blockpage"),
                                                                  QStringLiteral("html"));
    // An empty URL for a missing resource makes the load below be skipped.
    faqPageURL = path.isEmpty() ? QUrl() : platform::fileURLWithPath(path);
  } else {
    // StrictMode turns a malformed address into an invalid URL instead of repairing it, so the
    // check before the load catches it.
    faqPageURL = QUrl(Configuration::shared().liveChatURL, QUrl::StrictMode);
  }

  if (search) {
    QWidget* shade = searchFieldLayer();
    shade->setParent(search);
    // A widget is hidden after setParent until it is shown.
    shade->show();
    search->setStyleSheet(
        QStringLiteral("QLineEdit#search { border: none; border-radius: 7px; "
                       "padding: 0 8px; background: transparent; }"));
  }

  if (webView && faqPageURL.isValid() && !faqPageURL.isEmpty()) webView->load({faqPageURL, 60});

  if (search) {
    // No focus ring, and no search or cancel buttons drawn in the field.
    search->setAttribute(Qt::WA_MacShowFocusRect, false);
    search->setClearButtonEnabled(false);
  }
}

// The shade is returned without a parent, so the caller has to give it one or delete it.
QWidget* FAQWC::searchFieldLayer() const {
  auto* shade = new SearchFieldShade;
  const QSize field = search ? search->size() : QSize();
  // Leaves 2 pixels free at the left, top and right and 3 at the bottom: a 260 x 28 field gets a
  // 256 x 23 shade.
  shade->setGeometry(2, 2, field.width() - 4, field.height() - 5);
  return shade;
}

void FAQWC::searchAction(QObject* sender) {
  auto* field = qobject_cast<QLineEdit*>(sender);
  if (field) diagnostics::line(field->text());
}
