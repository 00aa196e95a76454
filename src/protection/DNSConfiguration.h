#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The filtering DNS engine: points the DNS servers of every network service this Mac lists,
// enabled or disabled, at the filter address with networksetup, puts back the servers each
// service held before, reads them back and answers whether protection is in place. The listing
// is read again before every switch and every read-back, so a service that appears or is
// enabled later is filtered at the next check, and one that is gone has its kept servers
// forgotten. Used from the main thread only; every command runs synchronously.
class DNSConfiguration {
 public:
  // The services every Mac is expected to have; their command-line tokens and log labels are
  // fixed. Any other listed service is named by its own name, quoted as one shell word.
  enum class networkservices { Ethernet, WiFi, Thunderbolt };

  static DNSConfiguration& shared();

  // Lists the services (one networksetup run). The shared engine uses the build's filter
  // address; an address that is not a dotted-decimal IPv4 address is never put in a command.
  explicit DNSConfiguration(const QString& filterAddress);

  // The name networksetup lists a known service by, and the token that names it in a command.
  static QString serviceName(networkservices service);
  static QString serviceToken(networkservices service);
  // The word that names a listed service in a command line: a known service's token, any other
  // name as one single-quoted shell word that zsh hands over unchanged.
  static QString commandToken(const QString& name);
  // The service names of a networksetup listing, in its order: every line but the explanatory
  // first one, a disabled service ("*" before it) under its name without the "*".
  static QStringList servicesInListing(const QString& listing);

  // True when `output` of a DNS-server query holds `address` as one whole server address (one
  // line of the output), not as part of another one.
  static bool holdsAddress(const QString& output, const QString& address);
  // The servers a DNS-server query printed: none for the sentence that says there are none;
  // nothing when the output is anything but a list of addresses (an error, for instance).
  static std::optional<QStringList> serversInOutput(const QString& output);

  // Keeps the servers of each service that has none kept yet, sets the filter address on every
  // listed service unless the last read-back found all of them filtered, reads back and calls
  // the completion, before returning, with allServicesFiltered().
  void turnProtectionOn(const std::function<void(bool)>& completion);
  // On every listed service that holds the filter address (or whose servers cannot be read),
  // puts back its kept servers ("Empty" where none were kept as held), or with nothing kept
  // takes the filter address off it (and clears one whose servers cannot be read); leaves any
  // other service as it is, its kept servers forgotten; reads back and calls the completion,
  // before returning, with whether no listed service holds the filter.
  void turnProtectionOff(const std::function<void(bool)>& completion);
  // Reads back, then allServicesFiltered().
  bool isProtectionActive();
  bool isDNSConfigured();
  // Reads back; the Ethernet and Wi-Fi outputs, the Thunderbolt Bridge output when listed and
  // the output of every other listed service, each followed by its label. For diagnostic output.
  QStringList currentDNSServers();
  // Reads the listing again, then runs the DNS-server query of every listed service and keeps
  // each output.
  void refreshDNSStatus();
  // On the listing and outputs of the last read-back, with no command run: at least one service
  // is listed and every listed service holds the filter address as its one and only server.
  // A service that holds another server beside it resolves through that one too.
  bool allServicesFiltered() const;

  // The output of the last DNS-server query of a listed service; empty for any other.
  QString statusString(const QString& service) const;

  const QString dnsIP;
  QString availableServicesString;
  // Every service of the last listing, in its order.
  QStringList availableServices;

 private:
  void listServices();
  void queryServices();
  bool anyServiceFiltered() const;
  // On the last read-back: the filter address is the service's one and only server.
  bool holdsFilterAlone(const QString& service) const;
  // Drops the kept servers of every service the last listing no longer names: a service of that
  // name that comes back later is another one, with servers of its own.
  void forgetUnlistedServices();
  // Stores the servers `service` holds now, less the filter address, unless some are kept for
  // it already.
  void keepServers(const QString& service);

  QHash<QString, QString> statusStrings_;
  bool validAddress_ = false;
};
