// Times adding one site to the website block list and removing one, with 10 and with 10,000
// rows listed, against the local server on loopback, beside the floor of each: one bare form
// post of the same body to the same address and the drawing of one row. The screen is the real
// one in a window on the offscreen platform; each step is timed from the click until its reply
// has changed the table and the window has drawn. Prints the medians and the ratios beside the
// target on standard error (the screen's log lines go to standard output). STEPS sets the adds
// and removals timed for each size (default 30).

#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchSupport.h"
#include "DevServer.h"
#include "blocking/BlackListWebsitesViewController.h"
#include "blocking/WebsiteTableCell.h"
#include "common/Configuration.h"
#include "common/PreferenceKeys.h"
#include "platform/Keychain.h"
#include "platform/ReachabilityFlagSource.h"
#include "platform/ReachabilityRoutingTable.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "service/ApiManager.h"
#include "service/FormEncoding.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One bare post and one row drawn: the floor of one change, in seconds.
double floorOnce(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& token,
                 const QByteArray& body) {
  QElapsedTimer timer;
  timer.start();
  QNetworkRequest request(url);
  request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  request.setRawHeader("Authorization", "Bearer " + token);
  QNetworkReply* reply = manager.post(request, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
    reply->readAll();
    reply->deleteLater();
    loop.quit();
  });
  loop.exec();
  WebsiteTableCell cell;
  cell.resize(400, BlackListWebsitesViewController::rowHeight);
  cell.websiteName->setText(QStringLiteral("casino.example"));
  cell.websiteCheckBox->setChecked(true);
  cell.grab();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bench::qtMessagesToStandardOutput();
  const int requested = qEnvironmentVariableIntValue("STEPS");
  const int steps = requested > 0 ? requested : 30;
  QTemporaryDir dir;
  platform::UserDefaults::setStandardPath(dir.filePath("defaults.json"));

  DevServer::Config config;
  config.defaultToken = "bench-default-token";
  config.perPage = 20000;
  DevServer server(config);
  if (!bench::startAndUse(server)) return 1;
  bench::assumeReachableWithoutRoute();
  ApiManager::shared().setupReachability();

  QNetworkAccessManager bare;
  for (const int size : {10, 10000}) {
    const QString email = QStringLiteral("bench%1@example.org").arg(size);
    const auto account = server.addAccount(email, QStringLiteral("secret-password"));
    if (!platform::Keychain::write(KeychainItem::loginToken, QString::fromLatin1(account.token))) {
      std::fprintf(stderr, "the keychain cannot be written: run this under a Secret Service\n");
      return 1;
    }
    platform::UserDefaults::standard().setInteger(PreferenceKey::userID, account.id);
    platform::UserDefaults::standard().setBool(PreferenceKey::isPinEnable, false);
    for (int i = 0; i < size; ++i)
      server.addBlockedWebsite(email, QStringLiteral("site%1.example").arg(i));

    auto screen = std::make_shared<BlackListWebsitesViewController>();
    platform::Window window;
    window.setContentViewController(screen);
    window.orderFront();
    QTableWidget* table = screen->blackListWebsiteTableView;
    bench::runUntil([&] { return table->rowCount() == size; });

    const QUrl addUrl(WebService(WebService::blockWebsite).url());
    const QUrl removeUrl(WebService(WebService::unblockWebsite).url());
    const QByteArray addBody = formEncodedBody(
        {{"user_id", QString::number(account.id)}, {"domain", QStringLiteral("casino.example")}});
    const QByteArray removeBody = formEncodedBody({{"domain_id", QStringLiteral("0")}});
    std::vector<double> adds, removals, addFloor, removeFloor;
    for (int step = 0; step < steps; ++step) {
      QElapsedTimer timer;
      timer.start();
      screen->websiteTF->setText(QStringLiteral("casino%1.example").arg(step));
      screen->btnADD->click();
      bench::runUntil([&] { return table->rowCount() == size + 1; });
      adds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
      addFloor.push_back(floorOnce(bare, addUrl, account.token, addBody));

      auto* first = qobject_cast<WebsiteTableCell*>(table->cellWidget(0, 0));
      if (!first) {
        std::fprintf(stderr, "the first row has no view\n");
        return 1;
      }
      timer.restart();
      first->websiteCheckBox->click();
      bench::runUntil([&] { return table->rowCount() == size; });
      removals.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
      removeFloor.push_back(floorOnce(bare, removeUrl, account.token, removeBody));
    }
    std::fprintf(stderr, "%d rows: add %.2f ms (floor %.2f ms), removal %.2f ms (floor %.2f ms)\n",
                 size, bench::median(adds) * 1e3, bench::median(addFloor) * 1e3,
                 bench::median(removals) * 1e3, bench::median(removeFloor) * 1e3);
    bench::reportRatio((std::to_string(size) + " rows, adding one site").c_str(),
                       bench::median(adds) / bench::median(addFloor), 2.0);
    bench::reportRatio((std::to_string(size) + " rows, removing one site").c_str(),
                       bench::median(removals) / bench::median(removeFloor), 2.0);
  }
  server.stop();
  return 0;
}
