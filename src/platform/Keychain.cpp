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

}  // namespace

std::optional<QString> read(const QString& name) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) return *it;
  QKeychain::ReadPasswordJob job(serviceName());
  job.setKey(name);
  std::optional<QString> value;
  if (runJob(job)) {
    value = job.textData();
  } else if (job.error() != QKeychain::EntryNotFound) {
    return std::nullopt;  // the store could not be asked: nothing is kept, the next read retries
  }
  cache().insert(name, value);
  return value;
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
