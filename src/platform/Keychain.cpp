#include "platform/Keychain.h"

#include "platform/Bundle.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <deque>
#include <memory>
#include <utility>

namespace platform::Keychain {

namespace {

QHash<QString, std::optional<QString>>& cache() {
  static QHash<QString, std::optional<QString>> values;
  return values;
}

// The items this process removed and has not written since: only their absence is sure.
QSet<QString>& removedHere() {
  static QSet<QString> names;
  return names;
}

QString serviceName() {
  const QString id = Bundle::main().bundleIdentifier();
  return id.isEmpty() ? QStringLiteral("trevlin") : id;
}

// The error codes the helper answers with (qtkeychain's).
enum class StoreError { none = 0, entryNotFound = 1, other = 7 };

// What the store answered to one call.
struct Answer {
  StoreError error = StoreError::other;
  QString text;  // a read's value
};

// The helper that asks the store; empty when it is nowhere to be found.
QString helperPath() {
  for (const QString& candidate : partCandidates(QStringLiteral(TREVLIN_KEYCHAIN_HELPER_NAME),
                                                 QStringLiteral(TREVLIN_KEYCHAIN_HELPER_PATH))) {
    if (QFileInfo(candidate).isExecutable()) return candidate;
  }
  return {};
}

Answer answerIn(const QByteArray& output) {
  const QJsonObject object = QJsonDocument::fromJson(output).object();
  const QJsonValue error = object.value(QStringLiteral("error"));
  if (!error.isDouble()) return {};
  return {static_cast<StoreError>(error.toInt(static_cast<int>(StoreError::other))),
          object.value(QStringLiteral("text")).toString()};
}

// The store is asked through a helper process, one call at a time, in the order the calls were
// made: the Secret Service library, the GLib stack under it and their threads then never load
// into the program, and nothing of the store's work runs on the main thread.
class Store : public QObject {
 public:
  static Store& shared() {
    // Kept for the life of the process.
    static Store* store = new Store;
    return *store;
  }

  void ask(QJsonObject call, std::function<void(Answer)> done) {
    waiting_.push_back({std::move(call), std::move(done)});
    if (!running_) startNext();
  }

 private:
  struct Call {
    QJsonObject request;
    std::function<void(Answer)> done;
  };

  void startNext() {
    if (waiting_.empty()) return;
    const QString program = helperPath();
    if (program.isEmpty())
      std::fputs("The keychain's helper trevlin-keychain is missing\n", stderr);
    // A whole answer counts however the helper then ends; anything less, or a helper that is
    // missing or could not be started, is a failed call. The answer always comes from the
    // event loop, after the start below has returned.
    running_ = StartedProcess::start(
        program, {}, QJsonDocument(waiting_.front().request).toJson(QJsonDocument::Compact),
        [this](const ProcessResult& result) { finish(answerIn(result.output)); }, this);
  }

  // Hands the first waiting call its answer and starts the next.
  void finish(const Answer& answer) {
    std::exchange(running_, nullptr)->deleteLater();
    Call call = std::move(waiting_.front());
    waiting_.pop_front();
    startNext();
    call.done(answer);
  }

  std::deque<Call> waiting_;
  StartedProcess* running_ = nullptr;
};

QJsonObject callFor(const char* call, const QString& name) {
  return {{QStringLiteral("call"), QString::fromLatin1(call)},
          {QStringLiteral("service"), serviceName()},
          {QStringLiteral("key"), name}};
}

// Asks the store and waits for the answer in an event loop that takes no user input.
Answer askAndWait(QJsonObject call) {
  auto answer = std::make_shared<std::optional<Answer>>();
  auto loop = std::make_shared<QEventLoop>();
  Store::shared().ask(std::move(call),
                      [answer, weakLoop = std::weak_ptr<QEventLoop>(loop)](Answer given) {
                        *answer = std::move(given);
                        if (auto running = weakLoop.lock()) running->quit();
                      });
  if (!*answer) loop->exec(QEventLoop::ExcludeUserInputEvents);
  return answer->value_or(Answer{});
}

// What a finished read found. A value kept since the read began (a write or removal while it
// ran) is newer and stays.
std::optional<QString> keepRead(const QString& name, const Answer& answer) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) return *it;
  std::optional<QString> value;
  if (answer.error == StoreError::none) {
    value = answer.text;
  } else if (answer.error != StoreError::entryNotFound) {
    return std::nullopt;  // the store could not be asked: nothing is kept, the next read retries
  }
  cache().insert(name, value);
  return value;
}

}  // namespace

std::optional<QString> read(const QString& name) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) return *it;
  return keepRead(name, askAndWait(callFor("read", name)));
}

void readLater(const QString& name, std::function<void(std::optional<QString>)> done) {
  if (auto it = cache().constFind(name); it != cache().constEnd()) {
    done(*it);
    return;
  }
  Store::shared().ask(callFor("read", name), [name, done = std::move(done)](const Answer& answer) {
    done(keepRead(name, answer));
  });
}

bool write(const QString& name, const QString& value) {
  QJsonObject call = callFor("write", name);
  call.insert(QStringLiteral("value"), value);
  const bool ok = askAndWait(std::move(call)).error == StoreError::none;
  if (ok) {
    cache().insert(name, value);
  } else {
    cache().remove(name);
  }
  removedHere().remove(name);
  return ok;
}

bool remove(const QString& name) {
  const StoreError error = askAndWait(callFor("remove", name)).error;
  const bool ok = error == StoreError::none || error == StoreError::entryNotFound;
  if (ok) {
    cache().insert(name, std::nullopt);
    removedHere().insert(name);
  } else {
    cache().remove(name);
    removedHere().remove(name);
  }
  return ok;
}

bool isKnownAbsent(const QString& name) { return removedHere().contains(name); }

void forgetMissing(const QString& name) {
  if (removedHere().contains(name)) return;
  if (auto it = cache().find(name); it != cache().end() && !*it) cache().erase(it);
}

void forgetCached() {
  cache().clear();
  removedHere().clear();
}

}  // namespace platform::Keychain
