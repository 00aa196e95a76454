#include "platform/Keychain.h"

#include "platform/Bundle.h"

#include <QEventLoop>
#include <QHash>
#include <qt6keychain/keychain.h>

namespace platform::Keychain {

namespace {

QHash<QString, std::optional<QString>>& cache() {
  static QHash<QString, std::optional<QString>> values;
  return values;
}

QString serviceName() {
  const QString id = Bundle::main().bundleIdentifier();
  return id.isEmpty() ? QStringLiteral("trevlin") : id;
}

template <class Job>
bool runJob(Job& job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return job.error() == QKeychain::NoError;
}

// What a finished read found. A value kept since the read began (a write or removal while it
// ran) is newer and stays.
std::optional<QString> keepRead(const QString& name, const QKeychain::ReadPasswordJob& job) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) return *it;
  std::optional<QString> value;
  if (job.error() == QKeychain::NoError) {
    value = job.textData();
  } else if (job.error() != QKeychain::EntryNotFound) {
    return std::nullopt;  // the store could not be asked: nothing is kept, the next read retries
  }
  cache().insert(name, value);
  return value;
}

}  // namespace

std::optional<QString> read(const QString& name) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) return *it;
  QKeychain::ReadPasswordJob job(serviceName());
  job.setKey(name);
  runJob(job);
  return keepRead(name, job);
}

void readLater(const QString& name, std::function<void(std::optional<QString>)> done) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) {
    done(*it);
    return;
  }
  auto* job = new QKeychain::ReadPasswordJob(serviceName());
  job->setKey(name);
  job->setInsecureFallback(false);
  job->setAutoDelete(true);
  QObject::connect(job, &QKeychain::Job::finished, job,
                   [name, job, done = std::move(done)] { done(keepRead(name, *job)); });
  job->start();
}

bool write(const QString& name, const QString& value) {
  QKeychain::WritePasswordJob job(serviceName());
  job.setKey(name);
  job.setTextData(value);
  const bool ok = runJob(job);
  if (ok) {
    cache().insert(name, value);
  } else {
    cache().remove(name);
  }
  return ok;
}

bool remove(const QString& name) {
  QKeychain::DeletePasswordJob job(serviceName());
  job.setKey(name);
  const bool ok = runJob(job) || job.error() == QKeychain::EntryNotFound;
  if (ok) {
    cache().insert(name, std::nullopt);
  } else {
    cache().remove(name);
  }
  return ok;
}

void forgetCached() { cache().clear(); }

}  // namespace platform::Keychain
