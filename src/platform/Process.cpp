#include "platform/Process.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Owned copies of texts as the NUL-terminated arrays exec wants.
class CStrings {
 public:
  explicit CStrings(const QList<QByteArray>& texts) : texts_(texts) {
    for (QByteArray& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  char* const* data() { return pointers_.data(); }

 private:
  QList<QByteArray> texts_;
  std::vector<char*> pointers_;
};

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

}  // namespace

ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment) {
  ProcessResult result;
  const QByteArray path = QFile::encodeName(program);

  QList<QByteArray> argv{path};
  for (const QString& argument : arguments) argv << argument.toLocal8Bit();
  QList<QByteArray> envp;
  for (const QString& entry : environment.toStringList()) envp << entry.toLocal8Bit();
  CStrings childArgv(argv);
  CStrings childEnvp(envp);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.error = QStringLiteral("cannot create a pipe: ") + errnoText(errno);
    return result;
  }
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), fds[1], STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Nothing else of this process (sockets, files) reaches the child.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
#endif
  SpawnAttributes attributes;

  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, path.constData(), actions.get(), attributes.get(),
                                    childArgv.data(), childEnvp.data());
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    result.error = QStringLiteral("cannot start %1: %2").arg(program, errnoText(spawned));
    return result;
  }
  result.launched = true;

  char buffer[16384];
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
  if (waited == pid) {
    if (WIFEXITED(status))
      result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      result.exitStatus = 128 + WTERMSIG(status);
  }
  return result;
}

}  // namespace platform
