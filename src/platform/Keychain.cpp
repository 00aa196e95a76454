#include "platform/Keychain.h"

#include "platform/Bundle.h"

#include <qt6keychain/keychain.h>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <memory>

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

// What the store answered to one call.
struct Answer {
  QKeychain::Error error = QKeychain::OtherError;
  QString text;  // a read's value
};

// The store's calls run on a thread of their own, one after the other in the order they were
// made: loading the Secret Service library and opening its session take milliseconds that the
// main thread need not wait for. The thread lives until the application object ends; calls
// made after that fail at once.
QObject* storeContext() {
  static QMutex mutex;
  static QThread* thread = nullptr;
  static QObject* context = nullptr;
  static bool closed = false;
  const QMutexLocker locker(&mutex);
  if (closed || !QCoreApplication::instance()) return nullptr;
  if (!thread) {
    thread = new QThread;
    thread->setObjectName(QStringLiteral("keychain"));
    context = new QObject;
    context->moveToThread(thread);
    thread->start();
    qAddPostRoutine([] {
      const QMutexLocker end(&mutex);
      closed = true;
      context->deleteLater();
      thread->quit();
      thread->wait();
      delete thread;
      thread = nullptr;
      context = nullptr;
    });
  }
  return context;
}

// Starts the job that `make` builds on the store's thread; `done` gets the answer on the thread
// that asked, from its event loop. False when the store is closed (`done` never runs).
bool ask(std::function<QKeychain::Job*()> make, std::function<void(Answer)> done) {
  QObject* context = storeContext();
  QObject* asker = QAbstractEventDispatcher::instance() ? QCoreApplication::instance() : nullptr;
  if (!context || !asker) return false;
  QPointer<QObject> answerTo = asker;
  QMetaObject::invokeMethod(
      context,
      [make = std::move(make), done = std::move(done), answerTo] {
        QKeychain::Job* job = make();
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [job, done, answerTo] {
          Answer answer{job->error(), {}};
          if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
            answer.text = read->textData();
          if (answerTo)
            QMetaObject::invokeMethod(
                answerTo, [done, answer] { done(answer); }, Qt::QueuedConnection);
        });
        job->start();
      },
      Qt::QueuedConnection);
  return true;
}

// The same, waiting for the answer in an event loop that takes no user input.
Answer askAndWait(std::function<QKeychain::Job*()> make) {
  auto answer = std::make_shared<std::optional<Answer>>();
  auto loop = std::make_shared<QEventLoop>();
  const bool asked =
      ask(std::move(make), [answer, weakLoop = std::weak_ptr<QEventLoop>(loop)](Answer given) {
        *answer = std::move(given);
        if (auto running = weakLoop.lock()) running->quit();
      });
  if (asked && !*answer) loop->exec(QEventLoop::ExcludeUserInputEvents);
  return answer->value_or(Answer{});
}

template <class Job>
std::function<QKeychain::Job*()> jobFor(const QString& name, std::function<void(Job&)> fill = {}) {
  return [service = serviceName(), name, fill = std::move(fill)]() -> QKeychain::Job* {
    auto* job = new Job(service);
    job->setKey(name);
    if (fill) fill(*job);
    return job;
  };
}

// What a finished read found. A value kept since the read began (a write or removal while it
// ran) is newer and stays.
std::optional<QString> keepRead(const QString& name, const Answer& answer) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) return *it;
  std::optional<QString> value;
  if (answer.error == QKeychain::NoError) {
    value = answer.text;
  } else if (answer.error != QKeychain::EntryNotFound) {
    return std::nullopt;  // the store could not be asked: nothing is kept, the next read retries
  }
  cache().insert(name, value);
  return value;
}

}  // namespace

std::optional<QString> read(const QString& name) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) return *it;
  return keepRead(name, askAndWait(jobFor<QKeychain::ReadPasswordJob>(name)));
}

void readLater(const QString& name, std::function<void(std::optional<QString>)> done) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) {
    done(*it);
    return;
  }
  const bool asked = ask(jobFor<QKeychain::ReadPasswordJob>(name),
                         [name, done](const Answer& answer) { done(keepRead(name, answer)); });
  if (!asked) done(std::nullopt);
}

bool write(const QString& name, const QString& value) {
  const bool ok =
      askAndWait(jobFor<QKeychain::WritePasswordJob>(name, [value](
                                                               QKeychain::WritePasswordJob& job) {
        job.setTextData(value);
      })).error == QKeychain::NoError;
  if (ok) {
    cache().insert(name, value);
  } else {
    cache().remove(name);
  }
  return ok;
}

bool remove(const QString& name) {
  const QKeychain::Error error = askAndWait(jobFor<QKeychain::DeletePasswordJob>(name)).error;
  const bool ok = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
  if (ok) {
    cache().insert(name, std::nullopt);
  } else {
    cache().remove(name);
  }
  return ok;
}

void forgetCached() { cache().clear(); }

}  // namespace platform::Keychain
