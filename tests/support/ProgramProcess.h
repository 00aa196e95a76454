#pragma once

#include "hostsim/SimulatedMac.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

// This process's environment with the offscreen platform, `home` as the home and its config
// and data folders, and `runtime` (made private to this user) as the runtime folder.
inline QProcessEnvironment homeEnvironment(const QString& home, const QString& runtime) {
  QDir().mkpath(runtime);
  ::chmod(QFile::encodeName(runtime).constData(), 0700);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("HOME", home);
  environment.insert("XDG_CONFIG_HOME", home + "/.config");
  environment.insert("XDG_DATA_HOME", home + "/.local/share");
  environment.insert("XDG_RUNTIME_DIR", runtime);
  return environment;
}

// A home of its own for the real program: temporary home and runtime folders and a simulated
// Mac, with the offscreen platform.
struct ProgramHome {
  ProgramHome()
      : environment(mac.processEnvironment(homeEnvironment(home.path(), runtime.path()))) {}

  trevlin::hostsim::SimulatedMac mac;
  QTemporaryDir home;
  QTemporaryDir runtime;
  QProcessEnvironment environment;
};

// The real program in a process of its own, its standard output collected; killed when it is
// still running at the end.
class ProgramProcess {
 public:
  ProgramProcess(const QString& program, const QProcessEnvironment& environment) {
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {});
  }
  ~ProgramProcess() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }

  bool waitForOutput(const QByteArray& text, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!output.contains(text)) {
      if (deadline.hasExpired() || process.state() == QProcess::NotRunning) break;
      process.waitForReadyRead(50);
      output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    return output.contains(text);
  }

  bool waitForEnd(int timeoutMs = 15000) {
    const bool ended = process.waitForFinished(timeoutMs);
    output += process.readAllStandardOutput();
    return ended;
  }

  QProcess process;
  QByteArray output;
};
