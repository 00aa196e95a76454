#include "protection/DNSConfiguration.h"

#include "common/Configuration.h"
#include "common/Diagnostics.h"
#include "protection/Shell.h"
#include "service/Reachability.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr DNSConfiguration::networkservices allServices[] = {
    DNSConfiguration::networkservices::Ethernet, DNSConfiguration::networkservices::WiFi,
    DNSConfiguration::networkservices::Thunderbolt};

// Every kind of line break: LF, CR, CR LF, VT, FF, NEL, LS and PS.
const QRegularExpression& lineBreaks() {
  static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
  return breaks;
}

// A dotted-decimal IPv4 address, each part 0 to 255 without leading zeros.
bool isIPv4Address(const QString& text) {
  static const QRegularExpression address(
      QStringLiteral("^(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                     "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$"));
  return address.match(text).hasMatch();
}

}  // namespace

DNSConfiguration& DNSConfiguration::shared() {
  // Lives as long as the process (its monitor's queue is never torn down at exit).
  static DNSConfiguration* engine = new DNSConfiguration(Configuration::shared().filterDNSAddress);
  return *engine;
}

DNSConfiguration::DNSConfiguration(const QString& filterAddress)
    : dnsIP(filterAddress), validAddress_(isIPv4Address(filterAddress)) {
  if (!validAddress_) {
    diagnostics::line(QStringLiteral("The filter address is not an IPv4 address: ") + dnsIP);
  }
  availableServicesString = shell(QStringLiteral("networksetup -listallnetworkservices"));
  const QStringList pieces = availableServicesString.split(lineBreaks(), Qt::SkipEmptyParts);
  for (const QString& piece : pieces) {
    diagnostics::line(piece);
    const auto* found = std::find_if(std::begin(allServices), std::end(allServices),
                                     [&](networkservices s) { return serviceName(s) == piece; });
    if (found != std::end(allServices)) {
      availableServices.append(*found);
    } else {
      diagnostics::line(QStringLiteral("This network does not have any services"));
    }
  }
  Reachability::Options options;
  options.notificationQueue = Reachability::mainQueue();
  rechability = Reachability::create(std::move(options));
}

QString DNSConfiguration::serviceName(networkservices service) {
  switch (service) {
    case networkservices::Ethernet:
      return QStringLiteral("Ethernet");
    case networkservices::WiFi:
      return QStringLiteral("Wi-Fi");
    case networkservices::Thunderbolt:
      return QStringLiteral("Thunderbolt Bridge");
  }
  return {};
}

QString DNSConfiguration::serviceToken(networkservices service) {
  const QString name = serviceName(service);
  return service == networkservices::Thunderbolt ? u'"' + name + u'"' : name;
}

bool DNSConfiguration::holdsAddress(const QString& output, const QString& address) {
  if (address.isEmpty()) return false;
  const QStringList lines = output.split(lineBreaks(), Qt::SkipEmptyParts);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const QString& line) { return line.trimmed() == address; });
}

QString& DNSConfiguration::statusString(networkservices service) {
  switch (service) {
    case networkservices::Ethernet:
      return ethernetStatusString;
    case networkservices::WiFi:
      return wifiStatusString;
    case networkservices::Thunderbolt:
      break;
  }
  return thunderboltStatusString;
}

const QString& DNSConfiguration::statusString(networkservices service) const {
  return const_cast<DNSConfiguration*>(this)->statusString(service);
}

void DNSConfiguration::refreshDNSStatus() {
  for (networkservices service : availableServices) {
    statusString(service) =
        shell(QStringLiteral("networksetup -getdnsservers ") + serviceToken(service));
  }
}

bool DNSConfiguration::allServicesFiltered() const {
  return !availableServices.isEmpty() &&
         std::all_of(availableServices.begin(), availableServices.end(),
                     [this](networkservices s) { return holdsAddress(statusString(s), dnsIP); });
}

bool DNSConfiguration::anyServiceFiltered() const {
  return std::any_of(availableServices.begin(), availableServices.end(),
                     [this](networkservices s) { return holdsAddress(statusString(s), dnsIP); });
}

bool DNSConfiguration::isProtectionActive() {
  refreshDNSStatus();
  const bool reachable =
      rechability && rechability->currentConnection() != Reachability::Connection::unavailable;
  if (reachable && availableServices.contains(networkservices::WiFi)) {
    return holdsAddress(wifiStatusString, dnsIP);
  }
  return allServicesFiltered();
}

bool DNSConfiguration::isDNSConfigured() {
  refreshDNSStatus();
  return allServicesFiltered();
}

QStringList DNSConfiguration::currentDNSServers() {
  refreshDNSStatus();
  QStringList servers{ethernetStatusString + QStringLiteral(" (Ethernet)"),
                      wifiStatusString + QStringLiteral(" (Wi-Fi)")};
  if (availableServices.contains(networkservices::Thunderbolt))
    servers.append(thunderboltStatusString + QStringLiteral(" (Thunderbolt)"));
  return servers;
}

void DNSConfiguration::turnProtectionOn(const std::function<void(bool)>& completion) {
  if (allServicesFiltered()) {
    diagnostics::line(QStringLiteral("already cinfigured"));
  } else if (validAddress_) {
    for (networkservices service : availableServices) {
      diagnostics::line(shell(QStringLiteral("networksetup -setdnsservers ") +
                              serviceToken(service) + u' ' + dnsIP));
    }
  }
  refreshDNSStatus();
  completion(allServicesFiltered());
}

void DNSConfiguration::turnProtectionOff(const std::function<void(bool)>& completion) {
  for (networkservices service : availableServices) {
    const QString output = shell(QStringLiteral("networksetup -setdnsservers ") +
                                 serviceToken(service) + QStringLiteral(" \"Empty\""));
    if (service == networkservices::Ethernet) diagnostics::line(output);
  }
  refreshDNSStatus();
  completion(!anyServiceFiltered());
}
