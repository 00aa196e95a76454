#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform {

// What a finished process left: everything it wrote on standard output and standard error,
// interleaved as written, and how it ended.
struct ProcessResult {
  bool launched = false;  // false: the program could not be started (see error)
  QByteArray output;
  int exitStatus = -1;  // the exit code, or 128 + the signal that ended it
  QString error;        // why the program could not be started
};

// Starts `program` (a path; no search) with `arguments` and `environment`, one pipe as both its
// standard output and standard error and /dev/null as its standard input, reads the pipe to its
// end and waits for the process. Blocks the calling thread for the whole run.
ProcessResult runProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment);

}  // namespace platform
