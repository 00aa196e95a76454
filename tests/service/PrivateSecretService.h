#pragma once

// A D-Bus session of the test's own, without the Secret Service until the test starts it: a bus
// that starts no service by itself, and a keyring daemon (started, stopped, started again over
// the same keyring files) that the test controls. While it lives, this process and the
// keychain's helper use that bus.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

class PrivateSecretService {
 public:
  PrivateSecretService() : savedAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) return;
    // No service directory: nothing is started on demand.
    config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" + QFile::encodeName(dir_.path()) + R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    config.close();
    bus_.setStandardErrorFile(QProcess::nullDevice());
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--config-file=") + config.fileName()});
    for (QDeadlineTimer deadline(5000); !bus_.canReadLine() && !deadline.hasExpired();)
      bus_.waitForReadyRead(100);
    if (!bus_.canReadLine()) return;
    address_ = bus_.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
    const QString runtime = dir_.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QDir().mkpath(dir_.filePath(QStringLiteral("data")));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address_));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    store_.setProcessEnvironment(environment);
    store_.setStandardOutputFile(QProcess::nullDevice());
    store_.setStandardErrorFile(QProcess::nullDevice());
  }

  ~PrivateSecretService() {
    stopStore();
    bus_.terminate();
    bus_.waitForFinished(3000);
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_);
  }

  bool isBusUp() const { return !address_.isEmpty(); }

  // Starts the keyring daemon with its login keyring unlocked; true once it owns the Secret
  // Service's name on the bus.
  bool startStore() {
    store_.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                  QStringLiteral("--components=secrets")});
    if (!store_.waitForStarted(5000)) return false;
    store_.write("private-keyring-password");
    store_.waitForBytesWritten(5000);
    store_.closeWriteChannel();
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(50)) {
      if (storeAnswers()) return true;
    }
    return false;
  }

  // Locks the login collection, as it is at a login before it is unlocked.
  bool lockCollection() const {
    return dbus({QStringLiteral("--dest=org.freedesktop.secrets"),
                 QStringLiteral("/org/freedesktop/secrets"),
                 QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                 QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")})
        .contains("/org/freedesktop/secrets/collection/login");
  }

  void stopStore() {
    if (store_.state() == QProcess::NotRunning) return;
    store_.terminate();
    if (!store_.waitForFinished(5000)) {
      store_.kill();
      store_.waitForFinished(3000);
    }
  }

 private:
  // A method call on the private bus; its printed reply.
  QByteArray dbus(const QStringList& call) const {
    QProcess ask;
    ask.start(QStringLiteral("dbus-send"),
              QStringList{QStringLiteral("--bus=") + QString::fromUtf8(address_),
                          QStringLiteral("--print-reply")} +
                  call);
    return ask.waitForFinished(5000) ? ask.readAllStandardOutput() : QByteArray();
  }

  bool storeAnswers() const {
    return dbus({QStringLiteral("--dest=org.freedesktop.DBus"),
                 QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                 QStringLiteral("string:org.freedesktop.secrets")})
        .contains("boolean true");
  }

  QTemporaryDir dir_;
  QByteArray savedAddress_;
  QByteArray address_;
  QProcess bus_;
  QProcess store_;
};
