// The filtering DNS on every network service a Mac lists, through the launched application's
// engine and keep-on check over the stand-in networksetup: turned on, tested, checked, changed
// from outside, checked again and turned off, with the Mac's own servers read back after every
// step, and the servers the person had kept across the way.

#include "ProtectionFixture.h"
#include "common/Configuration.h"
#include "common/Diagnostics.h"
#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/UserDefaults.h"
#include "protection/DNSConfiguration.h"
#include "support/AppHarness.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <string>
#include <vector>

namespace {

using protection_testing::containsInOrder;
using protection_testing::printedLines;
using trevlin::hostsim::NetworkService;
using trevlin::hostsim::SimulatedMac;

// Servers by service name; "<filter>" stands for the build's filter address.
using Servers = std::map<QString, QStringList>;
const QString F = QStringLiteral("<filter>");
const QString quotedName = QStringLiteral("Bob's \"Dock\" $(echo x) \\ 1/2;");

// The kept servers as the preferences file on disk holds them: what the next launch reads.
Servers keptOnDisk() {
  QFile file(platform::UserDefaults::standard().path());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonObject kept = QJsonDocument::fromJson(file.readAll())
                               .object()
                               .value(PreferenceKey::dnsServersBeforeFilter)
                               .toObject();
  Servers servers;
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    QStringList list;
    for (const QJsonValue& value : it->toArray()) list << value.toString();
    servers[it.key()] = list;
  }
  return servers;
}

struct MacCase {
  std::string name;
  QList<NetworkService> services;  // the Mac before protection, in listing order
  QStringList refusing;
  bool on;          // what turning on, the test and every check find
  Servers afterOn;  // also after the test and the first check
  Servers kept;     // the servers kept in the preferences after turning on
  std::function<void(SimulatedMac&, const QString& filter)> outsideChange;
  Servers afterCheck;  // after the check that follows the change
  bool off;
  Servers afterOff;
};

void PrintTo(const MacCase& c, std::ostream* os) { *os << c.name; }

const std::vector<MacCase> macs = {
    {"threeServices",
     {{"Ethernet", {}}, {"Wi-Fi", {}}, {"Thunderbolt Bridge", {}}},
     {},
     true,
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}, {"Thunderbolt Bridge", {F}}},
     {{"Ethernet", {}}, {"Wi-Fi", {}}, {"Thunderbolt Bridge", {}}},
     [](SimulatedMac& mac, const QString&) {
       ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"8.8.8.8"}));
     },
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}, {"Thunderbolt Bridge", {F}}},
     true,
     {{"Ethernet", {}}, {"Wi-Fi", {}}, {"Thunderbolt Bridge", {}}}},
    {"wiFiOnlyHoldingTheFilterAmongOthers",
     {{"Wi-Fi", {"1.1.1.1", F}}},
     {},
     true,
     {{"Wi-Fi", {F}}},
     {{"Wi-Fi", {"1.1.1.1"}}},
     [](SimulatedMac& mac, const QString&) { ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {})); },
     {{"Wi-Fi", {F}}},
     true,
     {{"Wi-Fi", {"1.1.1.1"}}}},
    {"usbLanAndWiFi",
     {{"USB 10/100/1000 LAN", {}}, {"Wi-Fi", {}}},
     {},
     true,
     {{"USB 10/100/1000 LAN", {F}}, {"Wi-Fi", {F}}},
     {{"USB 10/100/1000 LAN", {}}, {"Wi-Fi", {}}},
     [](SimulatedMac& mac, const QString&) {
       ASSERT_TRUE(mac.setDnsServers("USB 10/100/1000 LAN", {"9.9.9.9"}));
     },
     {{"USB 10/100/1000 LAN", {F}}, {"Wi-Fi", {F}}},
     true,
     {{"USB 10/100/1000 LAN", {}}, {"Wi-Fi", {}}}},
    {"disabledEthernetEnabledAndAPhoneAddedWhileRunning",
     {{"Ethernet", {"9.9.9.9"}, false}, {"Wi-Fi", {}}},
     {},
     true,
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}},
     {{"Ethernet", {"9.9.9.9"}}, {"Wi-Fi", {}}},
     [](SimulatedMac& mac, const QString& filter) {
       ASSERT_TRUE(mac.setServices(
           {{"Ethernet", {filter}}, {"Wi-Fi", {filter}}, {"iPhone USB", {"172.20.10.1"}}}));
     },
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}, {"iPhone USB", {F}}},
     true,
     {{"Ethernet", {"9.9.9.9"}}, {"Wi-Fi", {}}, {"iPhone USB", {"172.20.10.1"}}}},
    {"nameWithQuotesBlanksAndShellSigns",
     {{quotedName, {"8.8.4.4"}}, {"Wi-Fi", {}}},
     {},
     true,
     {{quotedName, {F}}, {"Wi-Fi", {F}}},
     {{quotedName, {"8.8.4.4"}}, {"Wi-Fi", {}}},
     [](SimulatedMac& mac, const QString&) { ASSERT_TRUE(mac.setDnsServers(quotedName, {})); },
     {{quotedName, {F}}, {"Wi-Fi", {F}}},
     true,
     {{quotedName, {"8.8.4.4"}}, {"Wi-Fi", {}}}},
    {"wiFiRefuses",
     {{"Ethernet", {}}, {"Wi-Fi", {"8.8.8.8"}}, {"Thunderbolt Bridge", {}}},
     {"Wi-Fi"},
     false,
     {{"Ethernet", {F}}, {"Wi-Fi", {"8.8.8.8"}}, {"Thunderbolt Bridge", {F}}},
     {{"Ethernet", {}}, {"Wi-Fi", {"8.8.8.8"}}, {"Thunderbolt Bridge", {}}},
     [](SimulatedMac& mac, const QString&) { ASSERT_TRUE(mac.setDnsServers("Ethernet", {})); },
     {{"Ethernet", {F}}, {"Wi-Fi", {"8.8.8.8"}}, {"Thunderbolt Bridge", {F}}},
     true,
     {{"Ethernet", {}}, {"Wi-Fi", {"8.8.8.8"}}, {"Thunderbolt Bridge", {}}}},
    {"serversSetBeforeProtection",
     {{"Ethernet", {"2606:4700:4700::1111"}},
      {"Wi-Fi", {"8.8.8.8", "8.8.4.4"}},
      {"Thunderbolt Bridge", {}}},
     {},
     true,
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}, {"Thunderbolt Bridge", {F}}},
     {{"Ethernet", {"2606:4700:4700::1111"}},
      {"Wi-Fi", {"8.8.8.8", "8.8.4.4"}},
      {"Thunderbolt Bridge", {}}},
     // What the person sets while protected is not what turning off puts back.
     [](SimulatedMac& mac, const QString&) {
       ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"1.1.1.1"}));
     },
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}, {"Thunderbolt Bridge", {F}}},
     true,
     {{"Ethernet", {"2606:4700:4700::1111"}},
      {"Wi-Fi", {"8.8.8.8", "8.8.4.4"}},
      {"Thunderbolt Bridge", {}}}},
    // A server beside the filter is a way around it, first or last: the filter goes back alone,
    // and what turning off puts back is still what the services held before protection.
    {"aPublicServerBeforeTheFilter",
     {{"Ethernet", {}}, {"Wi-Fi", {"1.1.1.1"}}},
     {},
     true,
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}},
     {{"Ethernet", {}}, {"Wi-Fi", {"1.1.1.1"}}},
     [](SimulatedMac& mac, const QString& filter) {
       ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"8.8.8.8", filter}));
     },
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}},
     true,
     {{"Ethernet", {}}, {"Wi-Fi", {"1.1.1.1"}}}},
    {"aPublicServerAfterTheFilter",
     {{"Ethernet", {}}, {"Wi-Fi", {}}},
     {},
     true,
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}},
     {{"Ethernet", {}}, {"Wi-Fi", {}}},
     [](SimulatedMac& mac, const QString& filter) {
       ASSERT_TRUE(mac.setDnsServers("Ethernet", {filter, "2001:4860:4860::8888"}));
     },
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}},
     true,
     {{"Ethernet", {}}, {"Wi-Fi", {}}}},
    {"scopedIPv6Server",
     {{"Ethernet", {}}, {"Wi-Fi", {"fe80::1%en0", "8.8.8.8"}}},
     {},
     true,
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}},
     {{"Ethernet", {}}, {"Wi-Fi", {"fe80::1%en0", "8.8.8.8"}}},
     [](SimulatedMac& mac, const QString&) { ASSERT_TRUE(mac.setDnsServers("Ethernet", {})); },
     {{"Ethernet", {F}}, {"Wi-Fi", {F}}},
     true,
     {{"Ethernet", {}}, {"Wi-Fi", {"fe80::1%en0", "8.8.8.8"}}}},
    // A service that goes takes its kept servers with it: the one of that name that comes back
    // has its own, and those are what turning off puts back.
    {"aServiceRemovedAndBackWithOtherServers",
     {{"Wi-Fi", {}}, {"USB LAN", {"9.9.9.9"}}},
     {},
     true,
     {{"Wi-Fi", {F}}, {"USB LAN", {F}}},
     {{"Wi-Fi", {}}, {"USB LAN", {"9.9.9.9"}}},
     [](SimulatedMac& mac, const QString& filter) {
       ASSERT_TRUE(mac.setServices({{"Wi-Fi", {filter}}}));
       EXPECT_TRUE(DNSConfiguration::shared().isProtectionActive());
       EXPECT_EQ(keptOnDisk(), (Servers{{"Wi-Fi", {}}}));
       ASSERT_TRUE(mac.setServices({{"Wi-Fi", {filter}}, {"USB LAN", {"1.2.3.4"}}}));
     },
     {{"Wi-Fi", {F}}, {"USB LAN", {F}}},
     true,
     {{"Wi-Fi", {}}, {"USB LAN", {"1.2.3.4"}}}},
    {"noServicesAtAll", {}, {}, false, {}, {}, [](SimulatedMac&, const QString&) {}, {}, true, {}},
};

Servers withFilter(const Servers& servers, const QString& filter) {
  Servers result;
  for (const auto& [service, list] : servers) {
    QStringList replaced = list;
    replaced.replaceInStrings(F, filter);
    result[service] = replaced;
  }
  return result;
}

// Every service the Mac lists, with its servers.
Servers macServers(const SimulatedMac& mac) {
  Servers servers;
  for (const NetworkService& service : mac.services()) servers[service.name] = service.dnsServers;
  return servers;
}

class FilterOnEveryService : public ::testing::TestWithParam<MacCase> {
 protected:
  // One keep-on check: the log lines it printed, and whether it ended with the admin alert.
  QStringList check(bool& alerted) {
    const qsizetype alertsBefore = platform::Alert::history().size();
    const QStringList printed = printedLines([&] { app.delegate()->keepDNSON(); });
    alerted = platform::Alert::history().size() > alertsBefore;
    return printed;
  }

  protection_testing::ExportedMac env;
  AppHarness app{{{PreferenceKey::dnsLastStatus, false}, {PreferenceKey::isLogin, true}}};
};

TEST_P(FilterOnEveryService, turnsOnChecksPutsBackAndTurnsOff) {
  const MacCase& c = GetParam();
  const QString filter = Configuration::shared().filterDNSAddress;
  SimulatedMac& mac = env.mac;
  QList<NetworkService> services = c.services;
  for (NetworkService& service : services) service.dnsServers.replaceInStrings(F, filter);
  ASSERT_TRUE(mac.setServices(services));
  for (const QString& service : c.refusing) ASSERT_TRUE(mac.setRefusing(service));
  app.launch();
  DNSConfiguration& engine = DNSConfiguration::shared();

  bool on = !c.on;
  engine.turnProtectionOn([&](bool result) { on = result; });
  EXPECT_EQ(on, c.on) << "turning on";
  EXPECT_EQ(macServers(mac), withFilter(c.afterOn, filter)) << "after turning on";
  EXPECT_EQ(keptOnDisk(), c.kept);

  EXPECT_EQ(engine.isProtectionActive(), c.on) << "the test";
  EXPECT_EQ(macServers(mac), withFilter(c.afterOn, filter)) << "after the test";

  platform::UserDefaults::standard().setBool(PreferenceKey::dnsLastStatus, true);
  const QString separator(71, u'=');
  const QStringList failed{separator, "Current DNS IP - *", "found error in starting protaction"};
  bool alerted = false;
  QStringList printed = check(alerted);
  EXPECT_EQ(alerted, !c.on);
  EXPECT_TRUE(containsInOrder(
      printed, c.on ? QStringList{separator, "NO CHANGE, Current DNS IP - *"} : failed));
  EXPECT_EQ(macServers(mac), withFilter(c.afterOn, filter)) << "after the first check";

  c.outsideChange(mac, filter);
  printed = check(alerted);
  EXPECT_EQ(alerted, !c.on);
  EXPECT_TRUE(containsInOrder(
      printed, c.on ? QStringList{separator, "Current DNS IP - *", "SET THE DNS IP - *", separator}
                    : failed));
  EXPECT_EQ(macServers(mac), withFilter(c.afterCheck, filter)) << "after the second check";
  EXPECT_EQ(engine.isProtectionActive(), c.on);

  bool off = !c.off;
  engine.turnProtectionOff([&](bool result) { off = result; });
  EXPECT_EQ(off, c.off) << "turning off";
  EXPECT_EQ(macServers(mac), withFilter(c.afterOff, filter)) << "after turning off";
  EXPECT_FALSE(engine.isProtectionActive());
  // What was put back is no longer kept, so the next turn-on keeps the servers of that time.
  EXPECT_EQ(keptOnDisk(), Servers{});
}

INSTANTIATE_TEST_SUITE_P(Macs, FilterOnEveryService, ::testing::ValuesIn(macs),
                         [](const auto& p) { return p.param.name; });

}  // namespace
