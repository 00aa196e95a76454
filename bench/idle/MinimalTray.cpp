// Shows one window and a tray icon, prints "shown" once they are up; runs until SIGTERM. With
// "--text" the window also shows one line of text, so the fonts and text shaping are loaded.
// Built with MINIMAL_REQUEST, it also posts one form to the status sync address of the service
// that TREVLIN_API_BASE_URL names, as a signed-in start must, so that the network stack is
// loaded and has been used.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstring>
#ifdef MINIMAL_REQUEST
#include <QNetworkAccessManager>
#include <QNetworkReply>
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  QWidget window;
  window.resize(795, 594);
  window.setWindowTitle("Minimal");
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* label = new QLabel("Minimal window with one line of text", &window);
    label->move(20, 20);
  }
  window.show();
  QPixmap image(18, 18);
  image.fill(Qt::transparent);
  QPainter(&image).fillRect(4, 4, 10, 10, Qt::black);
  QSystemTrayIcon tray{QIcon(image)};
  tray.show();
#ifdef MINIMAL_REQUEST
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(qEnvironmentVariable("TREVLIN_API_BASE_URL") + "sync-url"));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  request.setRawHeader("Authorization",
                       "Bearer " + qEnvironmentVariable("TREVLIN_DEFAULT_API_TOKEN").toUtf8());
  QNetworkReply* reply = network.post(request, QByteArray());
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
    reply->readAll();
    reply->deleteLater();
  });
#endif
  QTimer::singleShot(0, [] {
    std::puts("shown");
    std::fflush(stdout);
  });
  return app.exec();
}
