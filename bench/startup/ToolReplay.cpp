// The floor's tool runs of a start: replays the calls of a simulated Mac's call log (a copy of
// it taken at the start's first idle turn), each started bare as the program starts it, one
// after the other, and prints their seconds. The simulated Mac is the one TREVLIN_MAC_ROOT
// names. A call that names a tool the program does not run, or a log that cannot be read, ends
// it with status 1 and nothing printed on standard output.

#include "ToolRuns.h"
#include "hostsim/SimulatedState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CALL-LOG\n", argv[0]);
    return 1;
  }
  QFile log(QFile::decodeName(argv[1]));
  if (!log.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  QList<QStringList> calls;
  for (const QByteArray& line : log.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const auto call = trevlin::hostsim::decodeCall(line);
    if (!call) {
      std::fprintf(stderr, "%s: not a call: %s\n", argv[0], line.constData());
      return 1;
    }
    calls.append(*call);
  }
  QStringList unknown;
  const auto starts = bench::startsOf(calls, &unknown);
  if (!starts) {
    std::fprintf(stderr, "%s: the start ran \"%s\", which the floor cannot start\n", argv[0],
                 qPrintable(unknown.join(u' ')));
    return 1;
  }
  const std::vector<std::string> environment = bench::childEnvironment();
  QElapsedTimer timer;
  timer.start();
  bench::replay(*starts, environment);
  std::printf("%f\n", static_cast<double>(timer.nsecsElapsed()) / 1e9);
  return 0;
}
