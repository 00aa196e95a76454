#include "protection/DNSConfiguration.h"

#include "common/Configuration.h"
#include "common/Diagnostics.h"
#include "common/PreferenceKeys.h"
#include "platform/UserDefaults.h"
#include "protection/Shell.h"

#include <QVariantMap>
#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

using Service = DNSConfiguration::networkservices;

// knownService searches this table, so an enumerator left out of it would be quoted like any other
// service and listed a second time by currentDNSServers.
constexpr Service knownServices[] = {Service::Ethernet, Service::WiFi, Service::Thunderbolt};

// Compared as a whole line: if the wording differed by one character, the sentence would be taken
// for a service name.
const QString listingHeader =
    QStringLiteral("An asterisk (*) denotes that a network service is disabled.");
// Only the start of the sentence, because the service name follows it.
const QString noServersSentence = QStringLiteral("There aren't any DNS Servers set on ");

// The lines of `output`, broken at every kind of line break (LF, CR, CR LF, VT, FF, NEL, LS
// and PS), empty ones left out.
QStringList nonEmptyLines(const QString& output) {
  QStringList lines;
  const qsizetype size = output.size();
  qsizetype start = 0;
  // Runs one step past the end and pretends a line feed there, so that a last line without a line
  // break is still added.
  for (qsizetype i = 0; i <= size; ++i) {
    const char16_t c = i < size ? output.at(i).unicode() : u'\n';
    const bool lineBreak = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' ||
                           c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
    if (!lineBreak) continue;
    if (i > start) lines.append(output.mid(start, i - start));
    if (c == u'\r' && i + 1 < size && output.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  return lines;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A dotted-decimal IPv4 address, each part 0 to 255 without leading zeros.
bool isIPv4Address(const QString& text) {
  // split keeps empty parts, so "1..2.3" gives four parts and fails on the empty one, while
  // "1.2.3" fails on the count.
  const QStringList parts = text.split(u'.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](const QString& part) {
           // The limit of three digits also keeps toInt below from overflowing. "0" passes, "010"
           // does not.
           if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == u'0'))
             return false;
           if (!std::all_of(part.begin(), part.end(), isAsciiDigit)) return false;
           return part.toInt() <= 255;
         });
}

// The zone of a scoped IPv6 address, as networksetup prints it after a "%" ("en0"): an
// interface's name or number, ASCII letters and digits only.
bool isZone(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  });
}

// An IPv4 address, or an IPv6 address written with hexadecimal digits, colons and dots only,
// with or without a zone ("fe80::1%en0").
bool isServerAddress(const QString& text) {
  if (isIPv4Address(text)) return true;
  const qsizetype percent = text.indexOf(u'%');
  if (percent >= 0 && !isZone(text.mid(percent + 1))) return false;
  const QString address = percent >= 0 ? text.left(percent) : text;
  const auto ipv6Character = [](QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
           c == u':' || c == u'.';
  };
  if (!address.contains(u':') || !std::all_of(address.begin(), address.end(), ipv6Character))
    return false;
  in6_addr parsed{};
  return ::inet_pton(AF_INET6, address.toLatin1().constData(), &parsed) == 1;
}

// `text` as one shell word: in single quotes, each single quote written as '\''.
QString singleQuoted(const QString& text) {
  // Inside single quotes the shell expands nothing, so only the quote itself needs care: Bob's
  // becomes 'Bob'\''s'.
  QString word(1, u'\'');
  for (const QChar c : text) {
    if (c == u'\'')
      word += QStringLiteral("'\\''");
    else
      word += c;
  }
  return word + u'\'';
}

std::optional<Service> knownService(const QString& name) {
  const auto* found =
      std::find_if(std::begin(knownServices), std::end(knownServices),
                   [&](Service s) { return DNSConfiguration::serviceName(s) == name; });
  if (found == std::end(knownServices)) return std::nullopt;
  return *found;
}

// The listing's lines, as networksetup ends them.
QStringList listingLines(const QString& listing) {
  // Splits at LF only, unlike nonEmptyLines, so a service name that contains one of the rarer
  // break characters stays whole.
  QStringList lines = listing.split(u'\n');
  for (QString& line : lines) {
    if (line.endsWith(u'\r')) line.chop(1);
  }
  // Removing empty lines here makes index 0 the first line with text, which is where callers
  // expect the explanatory sentence.
  lines.removeAll(QString());
  return lines;
}

// Whether `listing` is what networksetup prints for a listing: its explanation comes first. Any
// other output (an error, nothing at all) says nothing of which services exist.
bool isListing(const QString& listing) { return listingLines(listing).value(0) == listingHeader; }

// The service name a listing line stands for; empty for a line that names none.
QString serviceOfLine(const QString& line, bool first) {
  if (first && line == listingHeader) return {};
  return line.startsWith(u'*') ? line.mid(1) : line;
}

// The kept servers, by service; they live in the preferences so that a restart keeps them.
QVariantMap keptServers() {
  return platform::UserDefaults::standard().object(PreferenceKey::dnsServersBeforeFilter).toMap();
}

void storeKeptServers(const QVariantMap& kept) {
  auto& defaults = platform::UserDefaults::standard();
  // An empty map removes the entry instead of storing an empty one; keptServers reads both cases
  // as an empty map.
  if (kept.isEmpty())
    defaults.removeObject(PreferenceKey::dnsServersBeforeFilter);
  else
    defaults.setObject(PreferenceKey::dnsServersBeforeFilter, kept);
  defaults.synchronize();
}

// The kept addresses of one service; anything in the preferences that is not an address is
// left out, so no other text reaches a command line.
QStringList keptAddresses(const QVariant& value) {
  QStringList addresses;
  for (const QVariant& item : value.toList()) {
    const QString text = item.toString();
    if (isServerAddress(text) && !addresses.contains(text)) addresses.append(text);
  }
  return addresses;
}

QString setCommand(const QString& service, const QString& servers) {
  // `servers` goes into the command as it stands, so callers must pass shell-ready words: the
  // validated filter address or the result of serverWords.
  return QStringLiteral("networksetup -setdnsservers ") + DNSConfiguration::commandToken(service) +
         u' ' + servers;
}

QString serverWords(const QStringList& servers) {
  // networksetup takes the word Empty as the request to clear the list; leaving the argument out
  // would not do that.
  if (servers.isEmpty()) return QStringLiteral("\"Empty\"");
  QStringList words;
  for (const QString& server : servers) words.append(singleQuoted(server));
  return words.join(u' ');
}

}  // namespace

DNSConfiguration& DNSConfiguration::shared() {
  // Created on first use, which already runs the listing command, and never deleted, so it remains
  // usable while the process exits.
  static DNSConfiguration* engine = new DNSConfiguration(Configuration::shared().filterDNSAddress);
  return *engine;
}

DNSConfiguration::DNSConfiguration(const QString& filterAddress)
    : dnsIP(filterAddress), validAddress_(isIPv4Address(filterAddress)) {
  if (!validAddress_) {
    diagnostics::line(QStringLiteral("The filter address is not an IPv4 address: ") + dnsIP);
  }
  listServices();
  const QStringList lines = listingLines(availableServicesString);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    diagnostics::line(lines.at(i));
    if (serviceOfLine(lines.at(i), i == 0).isEmpty())
      diagnostics::line(QStringLiteral("This network does not have any services"));
  }
}

// These strings must match the listing exactly, since knownService compares them with the listed
// names, case included.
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
  // Only this name contains a space; without the quotes the shell would pass it as two arguments.
  return service == networkservices::Thunderbolt ? u'"' + name + u'"' : name;
}

QString DNSConfiguration::commandToken(const QString& name) {
  if (const auto known = knownService(name)) return serviceToken(*known);
  return singleQuoted(name);
}

QStringList DNSConfiguration::servicesInListing(const QString& listing) {
  const QStringList lines = listingLines(listing);
  QStringList services;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString service = serviceOfLine(lines.at(i), i == 0);
    // A repeated name is taken once, so each service gets one query and one set command per pass.
    if (!service.isEmpty() && !services.contains(service)) services.append(service);
  }
  return services;
}

bool DNSConfiguration::holdsAddress(const QString& output, const QString& address) {
  // A line of spaces trims to an empty string and would otherwise match an empty address.
  if (address.isEmpty()) return false;
  const QStringList lines = nonEmptyLines(output);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const QString& line) { return line.trimmed() == address; });
}

std::optional<QStringList> DNSConfiguration::serversInOutput(const QString& output) {
  QStringList lines = nonEmptyLines(output);
  for (QString& line : lines) line = line.trimmed();
  // Lines of spaces only become empty by the trimming, after nonEmptyLines has done its filtering.
  lines.removeAll(QString());
  if (lines.size() == 1 && lines.first().startsWith(noServersSentence)) return QStringList();
  // One line that is not an address rejects the whole output. The empty case needs its own test
  // because all_of is true for an empty list.
  if (lines.isEmpty() || !std::all_of(lines.begin(), lines.end(), isServerAddress))
    return std::nullopt;
  return lines;
}

QString DNSConfiguration::statusString(const QString& service) const {
  return statusStrings_.value(service);
}

void DNSConfiguration::listServices() {
  availableServicesString = shell(QStringLiteral("networksetup -listallnetworkservices"));
  availableServices = servicesInListing(availableServicesString);
  // A service that is no longer listed has no read-back.
  for (auto it = statusStrings_.begin(); it != statusStrings_.end();) {
    it = availableServices.contains(it.key()) ? std::next(it) : statusStrings_.erase(it);
  }
  if (isListing(availableServicesString)) forgetUnlistedServices();
}

void DNSConfiguration::forgetUnlistedServices() {
  QVariantMap kept = keptServers();
  bool changed = false;
  for (auto it = kept.begin(); it != kept.end();) {
    if (availableServices.contains(it.key())) {
      ++it;
    } else {
      it = kept.erase(it);
      changed = true;
    }
  }
  if (changed) storeKeptServers(kept);
}

void DNSConfiguration::queryServices() {
  for (const QString& service : availableServices) {
    // Stored under the plain listed name; the quoted token is used in the command only.
    statusStrings_.insert(
        service, shell(QStringLiteral("networksetup -getdnsservers ") + commandToken(service)));
  }
}

void DNSConfiguration::refreshDNSStatus() {
  // The order matters: queryServices walks the list that listServices has just replaced.
  listServices();
  queryServices();
}

bool DNSConfiguration::allServicesFiltered() const {
  return !availableServices.isEmpty() &&
         std::all_of(availableServices.begin(), availableServices.end(),
                     [this](const QString& s) { return holdsFilterAlone(s); });
}

bool DNSConfiguration::holdsFilterAlone(const QString& service) const {
  return serversInOutput(statusString(service)) == QStringList{dnsIP};
}

bool DNSConfiguration::anyServiceFiltered() const {
  return std::any_of(availableServices.begin(), availableServices.end(),
                     [this](const QString& s) { return holdsAddress(statusString(s), dnsIP); });
}

bool DNSConfiguration::isProtectionActive() {
  refreshDNSStatus();
  return allServicesFiltered();
}

bool DNSConfiguration::isDNSConfigured() {
  refreshDNSStatus();
  return allServicesFiltered();
}

QStringList DNSConfiguration::currentDNSServers() {
  refreshDNSStatus();
  const QString ethernet = serviceName(networkservices::Ethernet);
  const QString wifi = serviceName(networkservices::WiFi);
  const QString thunderbolt = serviceName(networkservices::Thunderbolt);
  // These two entries are always present; for an unlisted service only the label remains.
  QStringList servers{statusString(ethernet) + QStringLiteral(" (Ethernet)"),
                      statusString(wifi) + QStringLiteral(" (Wi-Fi)")};
  if (availableServices.contains(thunderbolt))
    servers.append(statusString(thunderbolt) + QStringLiteral(" (Thunderbolt)"));
  for (const QString& service : availableServices) {
    if (!knownService(service)) servers.append(statusString(service) + " (" + service + u')');
  }
  return servers;
}

void DNSConfiguration::keepServers(const QString& service) {
  QVariantMap kept = keptServers();
  // The first saved list wins, so a repeated turn-on cannot replace the original servers with ones
  // read while the filter was in place.
  if (kept.contains(service)) return;
  // Asks networksetup directly, because turnProtectionOn has renewed only the listing and the
  // stored output may be old or absent.
  const auto servers = serversInOutput(
      shell(QStringLiteral("networksetup -getdnsservers ") + commandToken(service)));
  // Nothing is kept from an answer that is not a list of servers; the next turn-on asks again.
  if (!servers) return;
  QStringList others = *servers;
  others.removeAll(dnsIP);
  // An empty list is stored too and differs from no entry: it records that the service had no
  // other servers, so turning off writes "Empty".
  kept.insert(service, others);
  storeKeptServers(kept);
}

void DNSConfiguration::turnProtectionOn(const std::function<void(bool)>& completion) {
  // Only the listing is renewed here. A service that has just appeared has no output, so the check
  // below fails and the loop runs.
  listServices();
  if (allServicesFiltered()) {
    diagnostics::line(QStringLiteral("already cinfigured"));
  } else if (validAddress_) {
    for (const QString& service : availableServices) {
      // Must come before the set command, which overwrites the servers; the list is already stored
      // if the process ends in between.
      keepServers(service);
      diagnostics::line(shell(setCommand(service, dnsIP)));
    }
  }
  refreshDNSStatus();
  completion(allServicesFiltered());
}

void DNSConfiguration::turnProtectionOff(const std::function<void(bool)>& completion) {
  refreshDNSStatus();
  QVariantMap kept = keptServers();
  for (const QString& service : availableServices) {
    const auto held = serversInOutput(statusString(service));
    // A service without the filter keeps its servers: whatever was kept for it, those were set
    // since.
    if (held && !held->contains(dnsIP)) continue;
    QStringList servers;
    if (kept.contains(service)) {
      servers = keptAddresses(kept.value(service));
    } else if (held) {
      // Nothing kept: the filter was put there before anything was kept, and only it goes.
      servers = *held;
      servers.removeAll(dnsIP);
    }
    // A service whose servers cannot be read gets its kept servers back, or is cleared.
    const QString output = shell(setCommand(service, serverWords(servers)));
    if (service == serviceName(networkservices::Ethernet)) diagnostics::line(output);
  }
  refreshDNSStatus();
  // What is put back, or was set since, is no longer kept; a service that still holds the filter
  // keeps its servers.
  bool changed = false;
  for (const QString& service : availableServices) {
    if (kept.contains(service) && !holdsAddress(statusString(service), dnsIP)) {
      kept.remove(service);
      changed = true;
    }
  }
  if (changed) storeKeptServers(kept);
  completion(!anyServiceFiltered());
}
