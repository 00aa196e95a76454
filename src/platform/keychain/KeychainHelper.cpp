// trevlin-keychain: asks the user's keychain (the Secret Service, through qtkeychain) on the
// program's behalf, one call a run, so that the program itself never loads the Secret Service
// library and the GLib stack under it. The call is one JSON object on standard input:
//   {"call": "read" | "write" | "remove", "service": ..., "key": ..., "value": ...}
// and the answer one JSON object on standard output: {"error": <qtkeychain's error code>,
// "text": <what a read found>}. The value never appears anywhere else (no argument, no log).
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <qt6keychain/keychain.h>

namespace {

constexpr qint64 maxRequestBytes = 1024 * 1024;

QKeychain::Job* jobFor(const QJsonObject& request) {
  const QString call = request.value(QStringLiteral("call")).toString();
  const QString service = request.value(QStringLiteral("service")).toString();
  QKeychain::Job* job = nullptr;
  if (call == u"read") {
    job = new QKeychain::ReadPasswordJob(service);
  } else if (call == u"write") {
    auto* write = new QKeychain::WritePasswordJob(service);
    write->setTextData(request.value(QStringLiteral("value")).toString());
    job = write;
  } else if (call == u"remove") {
    job = new QKeychain::DeletePasswordJob(service);
  } else {
    return nullptr;
  }
  job->setKey(request.value(QStringLiteral("key")).toString());
  job->setInsecureFallback(false);
  job->setAutoDelete(false);
  return job;
}

void answer(QKeychain::Error error, const QString& text) {
  const QByteArray bytes =
      QJsonDocument(QJsonObject{{QStringLiteral("error"), static_cast<int>(error)},
                                {QStringLiteral("text"), text}})
          .toJson(QJsonDocument::Compact);
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) return 2;
  const QJsonObject request = QJsonDocument::fromJson(input.read(maxRequestBytes)).object();
  QKeychain::Job* job = jobFor(request);
  if (!job) {
    std::fputs("trevlin-keychain: the call is not one this helper answers\n", stderr);
    return 2;
  }
  QObject::connect(job, &QKeychain::Job::finished, &application, [job] {
    const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job);
    answer(job->error(), read && job->error() == QKeychain::NoError ? read->textData() : QString());
    QCoreApplication::exit(0);
  });
  QTimer::singleShot(0, job, [job] { job->start(); });
  return application.exec();
}
