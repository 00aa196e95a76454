#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Reachability;

// The filtering DNS engine: points the DNS servers of the network services "Ethernet", "Wi-Fi"
// and "Thunderbolt Bridge" that this Mac lists at the filter address with networksetup, clears
// them, reads them back and answers whether protection is in place. Used from the main thread
// only; every command runs synchronously.
class DNSConfiguration {
 public:
  enum class networkservices { Ethernet, WiFi, Thunderbolt };

  static DNSConfiguration& shared();

  // Lists the services (one networksetup run). The shared engine uses the build's filter
  // address; an address that is not a dotted-decimal IPv4 address is never put in a command.
  explicit DNSConfiguration(const QString& filterAddress);

  // The name networksetup lists the service by, and the token that names it in a command line.
  static QString serviceName(networkservices service);
  static QString serviceToken(networkservices service);

  // True when `output` of a DNS-server query holds `address` as one whole server address (one
  // line of the output), not as part of another one.
  static bool holdsAddress(const QString& output, const QString& address);

  // Sets the filter address on every listed service unless all of them hold it already, reads
  // back and calls the completion, before returning, with allServicesFiltered().
  void turnProtectionOn(const std::function<void(bool)>& completion);
  // Clears the servers of every listed service, reads back and calls the completion, before
  // returning, with whether no listed service holds the filter address any more.
  void turnProtectionOff(const std::function<void(bool)>& completion);
  // Reads back; on a reachable network the Wi-Fi servers decide (when Wi-Fi is listed),
  // otherwise allServicesFiltered().
  bool isProtectionActive();
  // Reads back, then allServicesFiltered().
  bool isDNSConfigured();
  // Reads back; the Ethernet and Wi-Fi outputs and, when listed, the Thunderbolt Bridge output,
  // each followed by its label. For diagnostic output.
  QStringList currentDNSServers();
  // Runs the DNS-server query of every listed service and keeps each output.
  void refreshDNSStatus();
  // On the outputs of the last read-back, with no command run: at least one service is listed
  // and every listed service holds the filter address.
  bool allServicesFiltered() const;

  const QString dnsIP;
  QString ethernetStatusString;
  QString wifiStatusString;
  QString thunderboltStatusString;
  QString availableServicesString;
  // The engine's own reachability monitor, never started: it reads the network's flags at the
  // first question and keeps them. Absent when none could be made.
  std::shared_ptr<Reachability> rechability;
  QList<networkservices> availableServices;

 private:
  QString& statusString(networkservices service);
  const QString& statusString(networkservices service) const;
  bool anyServiceFiltered() const;

  bool validAddress_ = false;
};
