// Stand-in for the Mac's networksetup: lists the network services and reads and sets their DNS
// servers, over the simulated Mac's state. Like the Mac's tool it prints its results and its
// errors on standard output.

#include <algorithm>

#include "hostsim/SimulatedState.h"
#include "hostsim/ToolRun.h"

using namespace trevlin::hostsim;

namespace {

// Exit statuses, the only sign of an outcome when the simulated Mac keeps this command quiet.
constexpr int invalidParameters = 4;
constexpr int notPermitted = 14;

const QString parametersNotValid = QStringLiteral("** Error: The parameters were not valid.\n");

// Names are compared exactly, case included. A disabled service matches too, since its "*" is held
// as the enabled flag and not in the name.
bool isListed(const ToolRun& run, const QString& service) {
  const QList<ServiceEntry> services = readServices(run.paths());
  return std::any_of(services.begin(), services.end(),
                     [&](const ServiceEntry& entry) { return entry.name == service; });
}

int unknownService(const ToolRun& run, const QString& service) {
  run.out(QStringLiteral("%1 is not a recognized network service.\n").arg(service) +
          parametersNotValid);
  return invalidParameters;
}

int listAllNetworkServices(const ToolRun& run) {
  QString text = QStringLiteral("An asterisk (*) denotes that a network service is disabled.\n");
  for (const ServiceEntry& service : readServices(run.paths())) {
    text += (service.enabled ? QString() : QStringLiteral("*")) + service.name + QLatin1Char('\n');
  }
  run.out(text);
  return 0;
}

int getDnsServers(const ToolRun& run, const QString& service) {
  if (!isListed(run, service)) return unknownService(run, service);
  const QStringList servers = readDnsServers(run.paths(), service);
  // Having no servers is a normal answer, so the status stays 0.
  if (servers.isEmpty()) {
    run.out(QStringLiteral("There aren't any DNS Servers set on %1.\n").arg(service));
  } else {
    run.out(servers.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  }
  return 0;
}

// Checks run in a fixed order: service, addresses, then refusal. A malformed address for a
// refusing service therefore gives 4, not 14, and nothing is written until all three pass.
int setDnsServers(const ToolRun& run, const QString& service, QStringList servers) {
  if (!isListed(run, service)) return unknownService(run, service);
  if (servers.size() == 1 &&
      servers.first().compare(QLatin1String("empty"), Qt::CaseInsensitive) == 0) {
    servers.clear();
  } else if (!std::all_of(servers.begin(), servers.end(), isServerAddress)) {
    run.out(parametersNotValid);
    return invalidParameters;
  }
  if (readLines(run.paths().refusingFile()).contains(service)) {
    run.out(QStringLiteral("** Error: Command requires admin privileges.\n"));
    return notPermitted;
  }
  if (!writeDnsServers(run.paths(), service, servers)) {
    run.out(QStringLiteral("** Error: Unable to commit changes to network database.\n"));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Lives until main returns, so the state lock covers both the listing check and the later write.
  const ToolRun run(QStringLiteral("networksetup"), argc, argv);
  if (!run.ok()) return ToolRun::setupFailure;

  const QStringList& args = run.args();
  // Without arguments value(0) gives an empty string, which matches no command and ends in the
  // parameter error below.
  const QString command = args.value(0);
  if (command == QLatin1String("-listallnetworkservices") && args.size() == 1) {
    return listAllNetworkServices(run);
  }
  if (command == QLatin1String("-getdnsservers") && args.size() == 2) {
    return getDnsServers(run, args.at(1));
  }
  // Needs a service and at least one more word: "-setdnsservers Wi-Fi" alone has size 2 and is
  // rejected, not taken as a request to clear.
  if (command == QLatin1String("-setdnsservers") && args.size() >= 3) {
    return setDnsServers(run, args.at(1), args.mid(2));
  }
  run.out(parametersNotValid);
  return invalidParameters;
}
