/*
 * Runs other programs through posix_spawn and gathers their output and exit status. runProcess
 * blocks its caller until the child has closed its output and ended, while StartedProcess hands
 * the spawn to a pool thread and does the rest from its own thread's event loop. There, launched()
 * takes over the result of the spawn, then writeInput(), readOutput() and reap() each advance as
 * their descriptor allows. finishIfDone() reports once both the output and the process have ended,
 * in whichever order that happens. The pool thread and the object share only the Launch record,
 * guarded by its mutex.
 */
#include "platform/Process.h"

#include <QFile>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

extern char** environ;

namespace platform {

// The pointers lead into the byte arrays held in texts_, so those must stay unchanged while the
// pointers are in use. Two texts give three pointers, the last one null, which is how exec finds
// the end of argv or envp.
CStringArray::CStringArray(QList<QByteArray> texts) : texts_(std::move(texts)) {
  pointers_.reserve(texts_.size() + 1);
  for (QByteArray& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

QList<QByteArray> environmentEntries(const QProcessEnvironment& environment) {
  QList<QByteArray> entries;
  for (const QString& entry : environment.toStringList()) entries << entry.toLocal8Bit();
  return entries;
}

namespace {

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    // The child starts with every signal at its default action and none blocked, whatever
    // this process set up for itself.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored signals stay ignored across exec, so without this a child would inherit the SIGPIPE
    // setting that StartedProcess::spawn makes for this process.
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The program's path goes first, as argv[0]: "/bin/zsh" with the arguments "-c" and "ls" gives
// three entries.
QList<QByteArray> argumentsFor(const QByteArray& path, const QStringList& arguments) {
  QList<QByteArray> argv{path};
  for (const QString& argument : arguments) argv << argument.toLocal8Bit();
  return argv;
}

// Folds the wait status into one number as shells do: exit(3) gives 3, an end by SIGKILL (9) gives
// 137, and anything else gives -1.
int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts `path` with its standard input read from `input` (/dev/null when -1), its standard
// output on `output` and its standard error on `error` (this process's own when -1). Nothing
// else of this process (sockets, files) reaches it. Returns posix_spawn's error number.
int spawnChild(pid_t* pid, const QByteArray& path, QList<QByteArray> argv, char* const* envp,
               int input, int output, int error) {
  const CStringArray childArgv(std::move(argv));
  FileActions actions;
  if (input < 0)
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  else
    posix_spawn_file_actions_adddup2(actions.get(), input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), output, STDOUT_FILENO);
  if (error >= 0) posix_spawn_file_actions_adddup2(actions.get(), error, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The actions run in the child in the order they were added, so this comes last: the copies
  // above still need the pipe descriptors, which lie above standard error.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
#endif
  SpawnAttributes attributes;
  // posix_spawn does not search PATH, so `path` has to lead to the program itself.
  return ::posix_spawn(pid, path.constData(), actions.get(), attributes.get(), childArgv.data(),
                       envp);
}

// Leaves -1 behind, so that closing twice is harmless and cannot hit a number the system has since
// given to another file.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment) {
  return runProcess(program, arguments, CStringArray(environmentEntries(environment)));
}

ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const CStringArray& environment) {
  ProcessResult result;
  const QByteArray path = QFile::encodeName(program);

  int fds[2];
  // Close-on-exec keeps the pipe out of children that other threads start meanwhile; one holding
  // the write end would keep the read loop below from ending.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.error = QStringLiteral("cannot create a pipe: ") + errnoText(errno);
    return result;
  }
  pid_t pid = -1;
  const int spawned =
      spawnChild(&pid, path, argumentsFor(path, arguments), environment.data(), -1, fds[1], fds[1]);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    result.error = QStringLiteral("cannot start %1: %2").arg(program, errnoText(spawned));
    return result;
  }
  result.launched = true;

  char buffer[16384];
  // Reads to the end before waiting for the child: one that fills the pipe would block in its
  // write and never exit. The end comes when the last holder of the write end closes it, which can
  // be a process the child left behind.
  for (;;) {
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);

  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == pid) result.exitStatus = exitStatusOf(status);
  return result;
}

// How the spawn on the pool thread went. The pool thread fills in the outcome, posts it to the
// process object and only then says it is done: the object waits for that before it goes.
struct StartedProcess::Launch {
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  pid_t pid = -1;
  int error = 0;  // posix_spawn's error number
};

StartedProcess::StartedProcess(QObject* parent) : QObject(parent) {}

StartedProcess* StartedProcess::start(const QString& program, const QStringList& arguments,
                                      const QByteArray& input, Finished finished, QObject* parent) {
  auto* process = new StartedProcess(parent);
  process->finished_ = std::move(finished);
  process->input_ = input;
  const QString error = process->spawn(program, arguments);
  if (!error.isEmpty()) {
    process->result_.error = error;
    // No notifier will ever set these after a failed spawn, and finishIfDone() needs both. The
    // report is queued so that the caller has the returned pointer before `finished` runs.
    process->outputEnded_ = process->exited_ = true;
    QMetaObject::invokeMethod(
        process, [process] { process->finishIfDone(); }, Qt::QueuedConnection);
  }
  return process;
}

QString StartedProcess::spawn(const QString& program, const QStringList& arguments) {
  // A program that ends before reading all of its input must not end this process.
  static std::once_flag pipeSignalIgnored;
  std::call_once(pipeSignalIgnored, [] { ::signal(SIGPIPE, SIG_IGN); });

  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0)
    return QStringLiteral("cannot create a pipe: ") + errnoText(errno);
  if (::pipe2(out, O_CLOEXEC) != 0) {
    // Kept before the calls to close, which may overwrite errno.
    const int error = errno;
    ::close(in[0]);
    ::close(in[1]);
    return QStringLiteral("cannot create a pipe: ") + errnoText(error);
  }
  inputFd_ = in[1];
  outputFd_ = out[0];
  ::fcntl(inputFd_, F_SETFL, ::fcntl(inputFd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(outputFd_, F_SETFL, ::fcntl(outputFd_, F_GETFL) | O_NONBLOCK);
  program_ = program;

  // The environment as it is now, copied here: the pool thread must not read it while this
  // thread may change it.
  QList<QByteArray> environment;
  for (char** entry = environ; *entry; ++entry) environment << QByteArray(*entry);
  const QByteArray path = QFile::encodeName(program);
  // Shared with the pool thread, which still notifies through it after setting `done`, when the
  // object may already be gone.
  launch_ = std::make_shared<Launch>();
  QThreadPool::globalInstance()->start([launch = launch_, path,
                                        argv = argumentsFor(path, arguments),
                                        environment = std::move(environment), childInput = in[0],
                                        childOutput = out[1], receiver = this] {
    const CStringArray envp(environment);
    pid_t pid = -1;
    const int error = spawnChild(&pid, path, argv, envp.data(), childInput, childOutput, -1);
    ::close(childInput);
    ::close(childOutput);
    {
      const std::lock_guard<std::mutex> lock(launch->mutex);
      launch->pid = error == 0 ? pid : -1;
      launch->error = error;
    }
    // Posted before `done` is set: until then the destructor waits, so `receiver` is still alive
    // here. If the object goes before the call is delivered, Qt drops the call with it.
    QMetaObject::invokeMethod(
        receiver, [receiver] { receiver->launched(); }, Qt::QueuedConnection);
    {
      const std::lock_guard<std::mutex> lock(launch->mutex);
      launch->done = true;
    }
    launch->doneChanged.notify_all();
  });
  return {};
}

void StartedProcess::launched() {
  // From here on pid_ is the object's own. Without this mark the destructor would fetch the
  // launch's pid again, even after reap() has cleared it.
  launchHandled_ = true;
  int error = 0;
  {
    const std::lock_guard<std::mutex> lock(launch_->mutex);
    error = launch_->error;
    pid_ = launch_->pid;
  }
  if (error != 0) {
    closeFd(inputFd_);
    closeFd(outputFd_);
    result_.error = QStringLiteral("cannot start %1: %2").arg(program_, errnoText(error));
    outputEnded_ = exited_ = true;
    finishIfDone();
    return;
  }
  result_.launched = true;

  outputNotifier_ = new QSocketNotifier(outputFd_, QSocketNotifier::Read, this);
  connect(outputNotifier_, &QSocketNotifier::activated, this, [this] { readOutput(); });
  // The descriptor becomes readable when the process ends, so the event loop can watch for that as
  // it does for output.
  exitFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (exitFd_ >= 0) {
    ::fcntl(exitFd_, F_SETFD, FD_CLOEXEC);
    exitNotifier_ = new QSocketNotifier(exitFd_, QSocketNotifier::Read, this);
    connect(exitNotifier_, &QSocketNotifier::activated, this, [this] { reap(); });
  } else {
    // A system without process descriptors: the end is looked for now and then.
    exitPoll_ = new QTimer(this);
    exitPoll_->setInterval(10);
    connect(exitPoll_, &QTimer::timeout, this, [this] { reap(); });
    exitPoll_->start();
  }
  writeInput();
}

// Writes what the pipe takes and resumes from written_ when there is room again: if 65536 of
// 100000 bytes go in, the notifier brings it back for the other 34464. Closing the descriptor
// afterwards gives the child its end of input, at once when the input is empty.
void StartedProcess::writeInput() {
  while (inputFd_ >= 0 && written_ < input_.size()) {
    const ssize_t put = ::write(inputFd_, input_.constData() + written_,
                                static_cast<size_t>(input_.size() - written_));
    if (put > 0) {
      written_ += put;
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      if (!inputNotifier_) {
        inputNotifier_ = new QSocketNotifier(inputFd_, QSocketNotifier::Write, this);
        connect(inputNotifier_, &QSocketNotifier::activated, this, [this] { writeInput(); });
      }
      return;
    } else {
      break;  // the program no longer reads: what it did not take is dropped
    }
  }
  // Disabled before the descriptor is closed, so that the event loop does not go on watching a
  // number that may be reused.
  if (inputNotifier_) inputNotifier_->setEnabled(false);
  closeFd(inputFd_);
}

void StartedProcess::readOutput() {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(outputFd_, buffer, sizeof buffer);
    if (got > 0) {
      result_.output.append(buffer, got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // Drained for now; the notifier calls again when more arrives.
    if (got < 0 && errno == EAGAIN) return;
    break;  // the end of the output, or an error that ends it
  }
  outputNotifier_->setEnabled(false);
  closeFd(outputFd_);
  outputEnded_ = true;
  finishIfDone();
}

void StartedProcess::reap() {
  // A second pass would wait on pid_ -1, which means any child, and could take the status of an
  // unrelated one.
  if (exited_) return;
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(pid_, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0) return;  // still running
  exited_ = true;
  if (waited == pid_) result_.exitStatus = exitStatusOf(status);
  // Once waited for, the pid may be given to another process, which the destructor must not kill.
  pid_ = -1;
  if (exitNotifier_) exitNotifier_->setEnabled(false);
  if (exitPoll_) exitPoll_->stop();
  closeFd(exitFd_);
  finishIfDone();
}

void StartedProcess::finishIfDone() {
  if (reported_ || !outputEnded_ || !exited_) return;
  reported_ = true;
  // Empties finished_ before the call, so the callback and what it captured are released once it
  // returns.
  if (finished_) std::exchange(finished_, nullptr)(result_);
}

// Ends a program that is still running, without calling `finished`. It can block until the pool
// thread has done its spawn.
StartedProcess::~StartedProcess() {
  if (launch_) {
    std::unique_lock<std::mutex> lock(launch_->mutex);
    launch_->doneChanged.wait(lock, [this] { return launch_->done; });
    // Started, but not yet seen here: it is ended below like any program still running.
    if (!launchHandled_) pid_ = launch_->pid;
  }
  if (inputNotifier_) inputNotifier_->setEnabled(false);
  if (outputNotifier_) outputNotifier_->setEnabled(false);
  if (exitNotifier_) exitNotifier_->setEnabled(false);
  closeFd(inputFd_);
  closeFd(outputFd_);
  closeFd(exitFd_);
  // The check matters: kill with -1 would signal every process this one may signal. The wait after
  // it keeps the child from staying behind as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace platform
