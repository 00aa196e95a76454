// The request core beside a bare client of the same transport: sequential status syncs against
// the local server, and the same number of plain HTTP/1.1 form posts of the same body to the
// same address, written by hand on one kept-open TCP connection (the request core speaks its
// own HTTP/1.1 over Qt's sockets), in the same run, one of each in turn. Bare
// QNetworkAccessManager posts of the same body are timed beside them for information. Prints
// the totals, the median times and the ratios on standard error (the request core's diagnostic
// lines go to standard output).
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
#include <QTcpSocket>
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

// Bare HTTP/1.1 posts on one connection kept open between them, driven by the event loop as the
// request core is: the request written whole, the reply read up to the end of the body its
// Content-Length announces. A new connection is made only when the server closed the last one.
class BarePoster {
 public:
  BarePoster(const QUrl& url, const QByteArray& body) : url_(url) {
    request_ = "POST " + url.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: " +
               url.authority(QUrl::FullyEncoded).toUtf8() +
               "\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8"
               "\r\nAuthorization: Bearer bench-default-token\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QObject::connect(&socket_, &QTcpSocket::connected, [this] { socket_.write(request_); });
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this] { finish(false); });
  }

  // One post's time in nanoseconds; -1 when it failed.
  qint64 post() {
    QElapsedTimer timer;
    timer.start();
    reply_.clear();
    headerEnd_ = -1;
    if (socket_.state() == QAbstractSocket::ConnectedState) {
      socket_.write(request_);
    } else {
      socket_.abort();
      socket_.connectToHost(url_.host(), static_cast<quint16>(url_.port()));
    }
    ok_ = false;
    loop_.exec();
    return ok_ ? timer.nsecsElapsed() : -1;
  }

 private:
  void read() {
    reply_ += socket_.readAll();
    if (headerEnd_ < 0) {
      headerEnd_ = reply_.indexOf("\r\n\r\n");
      if (headerEnd_ < 0) return;
      const QByteArray header = reply_.left(headerEnd_ + 2).toLower();
      const qsizetype field = header.indexOf("\r\ncontent-length:");
      if (field < 0) return finish(false);
      length_ = header.mid(field + 17, header.indexOf("\r\n", field + 2) - field - 17)
                    .trimmed()
                    .toLongLong();
      close_ = header.contains("\r\nconnection: close");
    }
    if (reply_.size() >= headerEnd_ + 4 + length_) finish(true);
  }

  void finish(bool ok) {
    if (!loop_.isRunning()) return;
    ok_ = ok;
    if (!ok || close_) socket_.disconnectFromHost();
    loop_.quit();
  }

  QUrl url_;
  QByteArray request_;
  QTcpSocket socket_;
  QEventLoop loop_;
  QByteArray reply_;
  qsizetype headerEnd_ = -1;
  qint64 length_ = 0;
  bool close_ = false;
  bool ok_ = false;
};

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
  QNetworkAccessManager manager;
  BarePoster bare(url, body);

  // Warm both up (connections, the first request's session header fields, the keychain).
  for (int i = 0; i < 20; ++i) {
    oneSync();
    bare.post();
  }

  // One of each in turn, the order alternating, so that both sides meet the same conditions on
  // a machine that is busy with other work.
  std::vector<qint64> core, plain, qnam;
  for (int i = 0; i < total; ++i) {
    if (i % 2 == 0) {
      core.push_back(oneSync());
      plain.push_back(bare.post());
    } else {
      plain.push_back(bare.post());
      core.push_back(oneSync());
    }
  }
  // QNetworkAccessManager's posts apart, after the others: its replies are deleted later and its
  // thread keeps working, which would be counted against whatever ran beside it.
  for (int i = 0; i < total; ++i) qnam.push_back(oneBarePost(manager, url, body));
  if (std::count(plain.begin(), plain.end(), qint64(-1)) > 0) {
    std::fprintf(stderr, "a bare post failed: the local server's reply could not be read\n");
    bench::reportRatio("request core beside the bare client, totals", 0, 1.3);
    return 2;
  }
  const double coreTotal =
      static_cast<double>(std::accumulate(core.begin(), core.end(), qint64(0)));
  const double plainTotal =
      static_cast<double>(std::accumulate(plain.begin(), plain.end(), qint64(0)));
  std::fprintf(stderr, "%d sequential status syncs: %.1f ms (median %.0f us each)\n", total,
               coreTotal / 1e6, bench::median(core) / 1e3);
  std::fprintf(stderr, "%d bare posts on one kept-open connection: %.1f ms (median %.0f us each)\n",
               total, plainTotal / 1e6, bench::median(plain) / 1e3);
  const double qnamTotal =
      static_cast<double>(std::accumulate(qnam.begin(), qnam.end(), qint64(0)));
  std::fprintf(stderr,
               "%d bare QNetworkAccessManager posts: %.1f ms (median %.0f us each; for "
               "information, the request core no longer uses it)\n",
               total, qnamTotal / 1e6, bench::median(qnam) / 1e3);
  std::fprintf(stderr, "requests received by the server: %zu\n",
               server.requestsTo("sync-url").size());
  bench::reportRatio("request core beside the bare client, totals", coreTotal / plainTotal, 1.3);
  bench::reportRatio("request core beside the bare client, median times",
                     bench::median(core) / bench::median(plain), 1.3);
  server.stop();
  return 0;
}
