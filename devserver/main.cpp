// trevlin-devserver: runs the local server until SIGTERM or SIGINT and prints its base address
// on one line once it listens.

#include "DevServer.h"
#include "ServiceState.h"
#include "StateFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace {

// Index 0 is the end the event loop reads, index 1 the end the signal handler writes. Both are -1
// until quitOnSignals() creates the pair.
int signalPipe[2] = {-1, -1};

// A signal can interrupt the program anywhere, so the handler is limited to async-signal-safe
// calls. It therefore sends one byte with write() and leaves the quit itself to the event loop.
void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Turns SIGTERM and SIGINT into a quit of the event loop.
bool quitOnSignals(QCoreApplication& app) {
  // The pair must exist before the handlers are installed below, because onSignal() writes to it
  // without checking.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return false;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
    char byte = 0;
    // Takes the byte out of the socket; left there, it would keep the notifier firing.
    [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
    app.quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // System calls that the signal interrupts are restarted where the system allows it, instead of
  // failing with EINTR.
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// Writes a fresh random control key to a file only its owner can read.
bool writeControlKey(const QString& path, const QByteArray& key, QString* error) {
  // QSaveFile collects the content in a temporary file and puts it at the path only on commit(),
  // so a failure leaves an earlier file as it was.
  QSaveFile file(path);
  // The permissions are narrowed before the key is written. The expected count includes the line
  // break: a 32-byte key must report 33 bytes.
  if (!file.open(QIODevice::WriteOnly) ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(key + '\n') != key.size() + 1 || !file.commit()) {
    *error = QStringLiteral("cannot write the control key to %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace

// Exit status 2 means an unusable port or token, 1 a failure while setting up; otherwise it is the
// event loop's own status.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("trevlin-devserver");

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Local server playing the service API (/api/v3/) and the web pages.\n"
      "The default API token comes from TREVLIN_DEFAULT_API_TOKEN or --default-token.");
  parser.addHelpOption();
  const QCommandLineOption portOption("port", "Port on 127.0.0.1 (0: any free port).", "port", "0");
  const QCommandLineOption pagesOption("pages", "Directory of the web pages.", "dir");
  const QCommandLineOption tokenOption("default-token", "The default API token.", "token");
  const QCommandLineOption stateOption(
      "state", "Keeps the accounts, sessions, PINs and block lists in this file from run to run.",
      "file");
  const QCommandLineOption freshOption(
      "fresh",
      "Starts with no accounts; an earlier state file is kept as <file>.old.N, a new number "
      "each time.");
  const QCommandLineOption controlOption(
      "control-key-file",
      "Turns on the control endpoints (/__control/, for tests) and writes the key they need in "
      "the X-Control-Key header to this file, readable by its owner only.",
      "file");
  parser.addOptions(
      {portOption, pagesOption, tokenOption, stateOption, freshOption, controlOption});
  parser.process(app);

  bool portOk = false;
  const uint port = parser.value(portOption).toUInt(&portOk);
  // Checked before the cast to quint16, where 65536 would wrap to 0 and so ask for any free port.
  if (!portOk || port > 65535) {
    std::fprintf(stderr, "trevlin-devserver: invalid port\n");
    return 2;
  }
  DevServer::Config config;
  config.port = static_cast<quint16>(port);
  config.pagesDir = parser.value(pagesOption);
  // A given option wins even when its value is empty; the environment is then not consulted and
  // the check below refuses to start.
  config.defaultToken = parser.isSet(tokenOption) ? parser.value(tokenOption).toUtf8()
                                                  : qgetenv("TREVLIN_DEFAULT_API_TOKEN");
  if (config.defaultToken.isEmpty()) {
    std::fprintf(stderr,
                 "trevlin-devserver: no default API token (set TREVLIN_DEFAULT_API_TOKEN)\n");
    return 2;
  }

  config.stateFile = parser.value(stateOption);
  if (parser.isSet(freshOption) && !config.stateFile.isEmpty()) {
    QString kept, error;
    if (!devserver::StateFile(config.stateFile).keepAside(&kept, &error)) {
      std::fprintf(stderr, "trevlin-devserver: %s\n", qPrintable(error));
      return 1;
    }
    if (!kept.isEmpty())
      std::fprintf(stderr, "trevlin-devserver: the earlier state file is kept as %s\n",
                   qPrintable(kept));
  }
  if (parser.isSet(controlOption)) {
    config.controlKey = devserver::randomToken();
    QString error;
    if (!writeControlKey(parser.value(controlOption), config.controlKey, &error)) {
      std::fprintf(stderr, "trevlin-devserver: %s\n", qPrintable(error));
      return 1;
    }
  }

  // Installed before the server starts: the byte of an early signal waits in the socket until
  // app.exec() runs the notifier.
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
  // Standard output is usually buffered in blocks when it is a pipe, so without the flush a
  // waiting parent process might not see the address while the server runs.
  std::fflush(stdout);

  const int status = app.exec();
  server.stop();
  return status;
}
