#pragma once

#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

// The trevlin-devserver program run as a process of its own, with a known default token.
struct ServerProgram {
  static constexpr const char* kDefaultToken = "program-default-token";

  // Starts the program and answers the base address it printed; an empty address when it did
  // not come up (what it wrote to standard error then stays readable).
  QUrl start(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TREVLIN_DEFAULT_API_TOKEN", kDefaultToken);
    process.setProcessEnvironment(environment);
    process.start(TREVLIN_DEVSERVER_BIN, QStringList{"--port", "0"} + arguments);
    if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000)) return {};
    return QUrl(QString::fromUtf8(process.readLine().trimmed()));
  }

  // Stops it as SIGTERM does; true when it ended on its own with status 0.
  bool stop() {
    process.terminate();
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
  }

  ~ServerProgram() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }

  QProcess process;
};
