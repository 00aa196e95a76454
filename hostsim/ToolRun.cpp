/*
 * Prepares one tool call in a fixed order (root, lock, call record, quiet setting) and fills
 * paths_ only once all succeeded, so callers check ok() before paths().
 */
#include "hostsim/ToolRun.h"

#include <QDir>
#include <cstdio>
#include <utility>

namespace trevlin::hostsim {

namespace {

void write(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

ToolRun::ToolRun(QString tool, int argc, char** argv) : tool_(std::move(tool)) {
  for (int i = 1; i < argc; ++i) args_ << QString::fromLocal8Bit(argv[i]);

  const QString root = QDir::cleanPath(qEnvironmentVariable(rootVariable));
  if (const auto problem = rootProblem(root)) {
    // Written directly rather than through err(), so setup failures show whatever the quiet
    // setting says.
    write(stderr, QStringLiteral("%1: %2\n").arg(tool_, *problem));
    return;
  }
  auto paths = std::make_unique<StatePaths>(root);
  // Stays in a local until setup is complete, so an early return releases the lock.
  auto lock = std::make_unique<StateLock>(*paths);
  if (!lock->isLocked()) {
    write(stderr, QStringLiteral("%1: cannot lock the simulated Mac's state: %2\n")
                      .arg(tool_, paths->lockFile()));
    return;
  }
  if (!appendCall(*paths, QStringList{tool_} + args_)) {
    write(stderr,
          QStringLiteral("%1: cannot record the call in %2\n").arg(tool_, paths->callLog()));
    return;
  }
  // value(0) gives an empty string when there are no arguments.
  quiet_ = isQuiet(*paths, tool_, args_.value(0));
  paths_ = std::move(paths);
  lock_ = std::move(lock);
}

ToolRun::~ToolRun() = default;

void ToolRun::out(const QString& text) const {
  if (!quiet_) write(stdout, text);
}

// Quiet mutes problem reports too, not just normal output.
void ToolRun::err(const QString& text) const {
  if (!quiet_) write(stderr, text);
}

}  // namespace trevlin::hostsim
