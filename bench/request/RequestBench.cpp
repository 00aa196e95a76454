// The request core beside a bare QNetworkAccessManager: sequential status syncs against the
// local server, and the same number of plain form posts of the same body to the same address,
// in the same run, one of each in turn. Prints the totals, the median times and the ratios on
// standard error (the request core's diagnostic lines go to standard output).
#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchSupport.h"
#include "DevServer.h"
#include "common/Configuration.h"
#include "platform/ReachabilityFlagSource.h"
#include "platform/ReachabilityRoutingTable.h"
#include "platform/UserDefaults.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"
#include "service/FormEncoding.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// Waits for one status sync through the request core; its time in nanoseconds.
qint64 oneSync() {
  QElapsedTimer timer;
  QEventLoop loop;
  timer.start();
  CommonWS::shared().syncURL([&loop] { loop.quit(); });
  loop.exec();
  return timer.nsecsElapsed();
}

// Waits for one bare post of the same body to the same address.
qint64 oneBarePost(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& body) {
  QElapsedTimer timer;
  QEventLoop loop;
  timer.start();
  QNetworkRequest request(url);
  request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  request.setRawHeader("Authorization", "Bearer bench-default-token");
  QNetworkReply* reply = manager.post(request, body);
  QObject::connect(reply, &QNetworkReply::finished, &loop, [reply, &loop] {
    reply->readAll();
    reply->deleteLater();
    loop.quit();
  });
  loop.exec();
  return timer.nsecsElapsed();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int total = argc > 1 ? std::max(100, atoi(argv[1])) : 1000;

  QTemporaryDir dir;
  platform::UserDefaults::setStandardPath(dir.filePath("defaults.json"));

  DevServer::Config config;
  config.defaultToken = "bench-default-token";
  DevServer server(config);
  if (!bench::startAndUse(server)) return 1;

  if (bench::assumeReachableWithoutRoute())
    std::fprintf(stderr, "no default route here: the bench counts the network as reachable\n");
  ApiManager::shared().setupReachability();

  const QUrl url(WebService(WebService::syncURL).url());
  const QByteArray body = formEncodedBody(
      {{"platform_unique_id", CommonWS::shared().platformUniqueID().value_or(QString())}});
  QNetworkAccessManager bare;

  // Warm both up (connections, the first request's session header fields, the keychain).
  for (int i = 0; i < 20; ++i) {
    oneSync();
    oneBarePost(bare, url, body);
  }

  // One of each in turn, the order alternating, so that both sides meet the same conditions on
  // a machine that is busy with other work.
  std::vector<qint64> core, plain;
  for (int i = 0; i < total; ++i) {
    if (i % 2 == 0) {
      core.push_back(oneSync());
      plain.push_back(oneBarePost(bare, url, body));
    } else {
      plain.push_back(oneBarePost(bare, url, body));
      core.push_back(oneSync());
    }
  }
  const double coreTotal =
      static_cast<double>(std::accumulate(core.begin(), core.end(), qint64(0)));
  const double plainTotal =
      static_cast<double>(std::accumulate(plain.begin(), plain.end(), qint64(0)));
  std::fprintf(stderr, "%d sequential status syncs: %.1f ms (median %.0f us each)\n", total,
               coreTotal / 1e6, bench::median(core) / 1e3);
  std::fprintf(stderr, "%d bare QNetworkAccessManager posts: %.1f ms (median %.0f us each)\n",
               total, plainTotal / 1e6, bench::median(plain) / 1e3);
  std::fprintf(stderr, "requests received by the server: %zu\n",
               server.requestsTo("sync-url").size());
  bench::reportRatio("request core beside the bare client, totals", coreTotal / plainTotal, 1.3);
  bench::reportRatio("request core beside the bare client, median times",
                     bench::median(core) / bench::median(plain), 1.3);
  server.stop();
  return 0;
}
