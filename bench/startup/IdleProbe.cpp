// A Qt generic plugin that any Qt program loads when QT_QPA_GENERIC_PLUGINS names "idleprobe"
// (and QT_PLUGIN_PATH holds this build's bench plugin folder): it watches the program's event
// loop, unchanged, and appends to the file named by IDLE_PROBE_FILE:
//   "idle <realtime ns>"  at the first turn the loop goes idle with a window shown;
//   "sheet <realtime ns> <VmHWM KiB> <VmRSS KiB>" at the first idle turn with a second window
//   shown (the sign-in sheet over the main window).
#include <QAbstractEventDispatcher>
#include <QFile>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <ctime>

namespace {

qint64 realtimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QByteArray statusField(const QByteArray& status, const QByteArray& name) {
  for (const QByteArray& line : status.split('\n')) {
    if (line.startsWith(name)) return line.mid(name.size()).simplified().split(' ').value(0);
  }
  return "0";
}

class Probe : public QObject {
 public:
  Probe() {
    // The dispatcher may not exist yet while plugins load: watch from the loop's first turn.
    QTimer::singleShot(0, this, [this] {
      connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
              [this] { idleTurn(); });
    });
  }

 private:
  void idleTurn() {
    int shown = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows())
      if (window->isVisible() && window->isExposed()) ++shown;
    if (!idle_ && shown >= 1) {
      idle_ = true;
      write("idle " + QByteArray::number(realtimeNs()));
    }
    if (!sheet_ && shown >= 2) {
      sheet_ = true;
      QFile status(QStringLiteral("/proc/self/status"));
      const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
      write("sheet " + QByteArray::number(realtimeNs()) + ' ' + statusField(text, "VmHWM:") + ' ' +
            statusField(text, "VmRSS:"));
    }
  }

  static void write(const QByteArray& line) {
    QFile file(qEnvironmentVariable("IDLE_PROBE_FILE"));
    if (file.open(QIODevice::Append)) file.write(line + '\n');
  }

  bool idle_ = false;
  bool sheet_ = false;
};

}  // namespace

class IdleProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "IdleProbe.json")

 public:
  QObject* create(const QString& key, const QString&) override {
    return key.compare(QLatin1String("idleprobe"), Qt::CaseInsensitive) == 0 ? new Probe : nullptr;
  }
};

#include "IdleProbe.moc"
