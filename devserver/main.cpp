// trevlin-devserver: runs the local server until SIGTERM or SIGINT and prints its base address
// on one line once it listens.

#include "DevServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Turns SIGTERM and SIGINT into a quit of the event loop.
bool quitOnSignals(QCoreApplication& app) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return false;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
    app.quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("trevlin-devserver");

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Local server playing the service API (/api/v3/) and the web pages.\n"
      "The default API token comes from TREVLIN_DEFAULT_API_TOKEN or --default-token.");
  parser.addHelpOption();
  const QCommandLineOption portOption("port", "Port on 127.0.0.1 (0: any free port).", "port",
                                      "0");
  const QCommandLineOption pagesOption("pages", "Directory of the web pages.", "dir");
  const QCommandLineOption tokenOption("default-token", "The default API token.", "token");
  parser.addOptions({portOption, pagesOption, tokenOption});
  parser.process(app);

  bool portOk = false;
  const uint port = parser.value(portOption).toUInt(&portOk);
  if (!portOk || port > 65535) {
    std::fprintf(stderr, "trevlin-devserver: invalid port\n");
    return 2;
  }
  DevServer::Config config;
  config.port = static_cast<quint16>(port);
  config.pagesDir = parser.value(pagesOption);
  config.defaultToken = parser.isSet(tokenOption) ? parser.value(tokenOption).toUtf8()
                                                  : qgetenv("TREVLIN_DEFAULT_API_TOKEN");
  if (config.defaultToken.isEmpty()) {
    std::fprintf(stderr,
                 "trevlin-devserver: no default API token (set TREVLIN_DEFAULT_API_TOKEN)\n");
    return 2;
  }

  if (!quitOnSignals(app)) {
    std::perror("trevlin-devserver: signal handling");
    return 1;
  }
  DevServer server(config);
  QString error;
  if (!server.start(&error)) {
    std::fprintf(stderr, "trevlin-devserver: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("%s\n", qPrintable(server.baseUrl().toString()));
  std::fflush(stdout);

  const int status = app.exec();
  server.stop();
  return status;
}
