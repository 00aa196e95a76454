#pragma once

#include "hostsim/SimulatedMac.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

// A home of its own for the real program: temporary home and runtime folders and a simulated
// Mac, with the offscreen platform.
struct ProgramHome {
  ProgramHome() {
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert("QT_QPA_PLATFORM", "offscreen");
    base.insert("HOME", home.path());
    base.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    base.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    base.insert("XDG_RUNTIME_DIR", runtime.path());
    environment = mac.processEnvironment(base);
  }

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
