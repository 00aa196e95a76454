#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace platform {

// What a finished process left: everything it wrote on standard output and standard error,
// interleaved as written, and how it ended.
struct ProcessResult {
  bool launched = false;  // false: the program could not be started (see error)
  QByteArray output;
  int exitStatus = -1;  // the exit code, or 128 + the signal that ended it
  QString error;        // why the program could not be started
};

// Texts kept as the null-ended array of C strings that exec takes (arguments, an environment).
class CStringArray {
 public:
  explicit CStringArray(QList<QByteArray> texts);
  CStringArray(const CStringArray&) = delete;
  CStringArray& operator=(const CStringArray&) = delete;
  char* const* data() const { return pointers_.data(); }

 private:
  QList<QByteArray> texts_;
  std::vector<char*> pointers_;
};

// The entries of `environment` ("NAME=value"), in the local encoding, as exec takes them.
QList<QByteArray> environmentEntries(const QProcessEnvironment& environment);

// Starts `program` (a path; no search) with `arguments` and `environment`, one pipe as both its
// standard output and standard error and /dev/null as its standard input, reads the pipe to its
// end and waits for the process. Blocks the calling thread for the whole run.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment);
// The same, with an environment already made ready for exec (one made once for many runs).
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const CStringArray& environment);

// A program run without waiting for it. It gets `input` on its standard input, which is then
// closed, and this process's environment and standard error; what it writes on standard output
// is kept. `finished` is called once, from the event loop of the thread that started it, when
// the output has ended and the program has exited (or, when it could not be started, with
// `launched` false). Unlike a QProcess it is started with posix_spawn, which does not copy this
// process's memory map as a fork does, and on a pool thread: the calling thread does not wait
// the millisecond or so until the program is under way. Destroying it ends a program still
// running (or still being started).
class StartedProcess : public QObject {
 public:
  using Finished = std::function<void(const ProcessResult&)>;

  static StartedProcess* start(const QString& program, const QStringList& arguments,
                               const QByteArray& input, Finished finished, QObject* parent);
  ~StartedProcess() override;

 private:
  struct Launch;

  explicit StartedProcess(QObject* parent);
  QString spawn(const QString& program, const QStringList& arguments);
  void launched();
  void writeInput();
  void readOutput();
  void reap();
  void finishIfDone();

  Finished finished_;
  ProcessResult result_;
  QString program_;
  std::shared_ptr<Launch> launch_;  // shared with the pool thread that spawns the program
  bool launchHandled_ = false;
  QByteArray input_;
  qsizetype written_ = 0;
  int pid_ = -1;
  int inputFd_ = -1;
  int outputFd_ = -1;
  int exitFd_ = -1;  // a pidfd, readable once the program has exited
  bool outputEnded_ = false;
  bool exited_ = false;
  bool reported_ = false;
  QSocketNotifier* inputNotifier_ = nullptr;
  QSocketNotifier* outputNotifier_ = nullptr;
  QSocketNotifier* exitNotifier_ = nullptr;
  QTimer* exitPoll_ = nullptr;
};

}  // namespace platform
