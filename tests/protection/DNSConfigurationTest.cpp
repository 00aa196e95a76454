// The filtering DNS engine over the stand-in networksetup, through the real zsh: one table of
// Macs, each switched on and off by a fresh engine; what it answers, what it ran and what the
// Mac's services hold afterwards.

#include "ProtectionFixture.h"
#include "platform/ReachabilityFlagSource.h"
#include "protection/DNSConfiguration.h"

#include <QFile>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using protection_testing::ExportedMac;
using protection_testing::networksetupCalls;
using protection_testing::printedLines;
using trevlin::hostsim::SimulatedMac;
using Service = DNSConfiguration::networkservices;

const QString filter = QStringLiteral("10.0.0.5");
const QString superstring = QStringLiteral("10.0.0.53");

struct MacCase {
  std::string name;
  std::function<void(SimulatedMac&)> setUp;
  QList<Service> listed;
  int otherListingLines;  // lines of the listing that name no filtered service
  bool onResult;
  std::map<QString, QStringList> serversAfterOn;
  bool offResult;
  std::map<QString, QStringList> serversAfterOff;
};

void PrintTo(const MacCase& c, std::ostream* os) { *os << c.name; }

const QStringList none;
const QStringList filtered{filter};

const std::vector<MacCase> macs = {
    {"allThreeServices",
     nullptr,
     {Service::Ethernet, Service::WiFi, Service::Thunderbolt},
     1,
     true,
     {{"Ethernet", filtered}, {"Wi-Fi", filtered}, {"Thunderbolt Bridge", filtered}},
     true,
     {{"Ethernet", none}, {"Wi-Fi", none}, {"Thunderbolt Bridge", none}}},
    {"noEthernet",
     [](SimulatedMac& mac) {
       ASSERT_TRUE(mac.setServices({{"Wi-Fi", {}}, {"Thunderbolt Bridge", {}}}));
     },
     {Service::WiFi, Service::Thunderbolt},
     1,
     true,
     {{"Wi-Fi", filtered}, {"Thunderbolt Bridge", filtered}},
     true,
     {{"Wi-Fi", none}, {"Thunderbolt Bridge", none}}},
    {"noEthernetWithWiFiStuckOnTheFilter",
     [](SimulatedMac& mac) {
       ASSERT_TRUE(mac.setServices({{"Wi-Fi", {filter}}, {"Thunderbolt Bridge", {}}}));
       ASSERT_TRUE(mac.setRefusing("Wi-Fi"));
     },
     {Service::WiFi, Service::Thunderbolt},
     1,
     true,
     {{"Wi-Fi", filtered}, {"Thunderbolt Bridge", filtered}},
     false,
     {{"Wi-Fi", filtered}, {"Thunderbolt Bridge", none}}},
    {"noThunderboltBridge",
     [](SimulatedMac& mac) {
       ASSERT_TRUE(mac.setServices({{"Wi-Fi", {}}, {"Ethernet", {}}}));
     },
     {Service::WiFi, Service::Ethernet},
     1,
     true,
     {{"Ethernet", filtered}, {"Wi-Fi", filtered}},
     true,
     {{"Ethernet", none}, {"Wi-Fi", none}}},
    {"disabledEthernetAndAnotherService",
     [](SimulatedMac& mac) {
       ASSERT_TRUE(mac.setServices({{"Ethernet", {"9.9.9.9"}, false},
                                    {"Wi-Fi", {}},
                                    {"Bluetooth PAN", {}},
                                    {"Thunderbolt Bridge", {}}}));
     },
     {Service::WiFi, Service::Thunderbolt},
     3,
     true,
     {{"Ethernet", {"9.9.9.9"}}, {"Wi-Fi", filtered}, {"Thunderbolt Bridge", filtered}},
     true,
     {{"Ethernet", {"9.9.9.9"}}, {"Wi-Fi", none}, {"Thunderbolt Bridge", none}}},
    {"noServicesAtAll",
     [](SimulatedMac& mac) { ASSERT_TRUE(mac.setServices({})); },
     {},
     1,
     false,
     {},
     true,
     {}},
    {"superstringAddressEverywhere",
     [](SimulatedMac& mac) {
       for (const char* name : {"Ethernet", "Wi-Fi", "Thunderbolt Bridge"})
         ASSERT_TRUE(mac.setDnsServers(name, {superstring}));
     },
     {Service::Ethernet, Service::WiFi, Service::Thunderbolt},
     1,
     true,
     {{"Ethernet", filtered}, {"Wi-Fi", filtered}, {"Thunderbolt Bridge", filtered}},
     true,
     {{"Ethernet", none}, {"Wi-Fi", none}, {"Thunderbolt Bridge", none}}},
    {"wiFiRefuses",
     [](SimulatedMac& mac) {
       ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"8.8.8.8"}));
       ASSERT_TRUE(mac.setRefusing("Wi-Fi"));
     },
     {Service::Ethernet, Service::WiFi, Service::Thunderbolt},
     1,
     false,
     {{"Ethernet", filtered}, {"Wi-Fi", {"8.8.8.8"}}, {"Thunderbolt Bridge", filtered}},
     true,
     {{"Ethernet", none}, {"Wi-Fi", {"8.8.8.8"}}, {"Thunderbolt Bridge", none}}},
    {"queriesPrintNothing",
     [](SimulatedMac& mac) { ASSERT_TRUE(mac.setQuiet("networksetup", "-getdnsservers")); },
     {Service::Ethernet, Service::WiFi, Service::Thunderbolt},
     1,
     false,
     {{"Ethernet", filtered}, {"Wi-Fi", filtered}, {"Thunderbolt Bridge", filtered}},
     true,
     {{"Ethernet", none}, {"Wi-Fi", none}, {"Thunderbolt Bridge", none}}},
};

QString token(Service service) { return DNSConfiguration::serviceName(service); }

QStringList queries(const QList<Service>& listed) {
  QStringList calls;
  for (Service s : listed) calls << "-getdnsservers|" + token(s);
  return calls;
}

class EngineOnMac : public ::testing::TestWithParam<MacCase> {};

TEST_P(EngineOnMac, switchesTheListedServicesAndReportsWhatItReadsBack) {
  const MacCase& c = GetParam();
  ExportedMac env;
  if (c.setUp) c.setUp(env.mac);
  ASSERT_TRUE(env.mac.clearCalls());

  std::unique_ptr<DNSConfiguration> engine;
  const QStringList created =
      printedLines([&] { engine = std::make_unique<DNSConfiguration>(filter); });
  EXPECT_EQ(engine->availableServices, c.listed);
  EXPECT_EQ(created.count("This network does not have any services"), c.otherListingLines);

  // Protection is not in place before: a superstring of the address does not count.
  EXPECT_FALSE(engine->isDNSConfigured());

  std::optional<bool> on;
  engine->turnProtectionOn([&](bool result) { on = result; });
  ASSERT_TRUE(on.has_value());
  EXPECT_EQ(*on, c.onResult);
  EXPECT_EQ(engine->isDNSConfigured(), c.onResult);
  for (const auto& [service, servers] : c.serversAfterOn)
    EXPECT_EQ(env.mac.dnsServers(service), servers) << "after on: " << service.toStdString();

  std::optional<bool> off;
  engine->turnProtectionOff([&](bool result) { off = result; });
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(*off, c.offResult);
  for (const auto& [service, servers] : c.serversAfterOff)
    EXPECT_EQ(env.mac.dnsServers(service), servers) << "after off: " << service.toStdString();

  // Exactly these commands, and none for a service the Mac does not list as enabled.
  QStringList expected{"-listallnetworkservices"};
  expected << queries(c.listed);
  for (Service s : c.listed) expected << "-setdnsservers|" + token(s) + "|" + filter;
  expected << queries(c.listed) << queries(c.listed);
  for (Service s : c.listed) expected << "-setdnsservers|" + token(s) + "|Empty";
  expected << queries(c.listed);
  EXPECT_EQ(networksetupCalls(env.mac), expected);
}

INSTANTIATE_TEST_SUITE_P(Macs, EngineOnMac, ::testing::ValuesIn(macs),
                         [](const auto& p) { return p.param.name; });

TEST(Engine, skipsTheSetCommandsOnlyWhenTheLastReadBackFoundEveryListedServiceFiltered) {
  ExportedMac env;
  ASSERT_TRUE(env.mac.setServices({{"Ethernet", {filter}}, {"Wi-Fi", {filter}}}));
  DNSConfiguration engine(filter);
  ASSERT_TRUE(env.mac.clearCalls());

  // Before any read-back the shortcut never applies.
  bool on = false;
  EXPECT_EQ(printedLines([&] {
              engine.turnProtectionOn([&](bool r) { on = r; });
            }).count("already cinfigured"),
            0);
  EXPECT_TRUE(on);
  EXPECT_EQ(networksetupCalls(env.mac).filter("-setdnsservers").size(), 2);

  ASSERT_TRUE(env.mac.clearCalls());
  EXPECT_TRUE(printedLines([&] {
                engine.turnProtectionOn([&](bool r) { on = r; });
              }).contains("already cinfigured"));
  EXPECT_TRUE(on);
  EXPECT_EQ(networksetupCalls(env.mac), queries({Service::Ethernet, Service::WiFi}));
}

TEST(Engine, namesTheThunderboltBridgeInQuotesAndClearsWithTheQuotedWordEmpty) {
  ExportedMac env;
  // Records what zsh handed over: one argument for the quoted name.
  DNSConfiguration engine(filter);
  ASSERT_TRUE(env.mac.clearCalls());
  engine.turnProtectionOff([](bool) {});
  const QList<QStringList> calls = env.mac.calls();
  ASSERT_GE(calls.size(), 3);
  EXPECT_EQ(calls.at(2),
            QStringList({"networksetup", "-setdnsservers", "Thunderbolt Bridge", "Empty"}));
}

// Network flags that a test sets, counting how often they are read.
class FakeFlags : public platform::ReachabilityFlagSource {
 public:
  FakeFlags(quint32 flags, int* reads) : flags_(flags), reads_(reads) {}
  bool setCallback(Callback) override { return true; }
  bool setDispatchQueue(platform::ReachabilitySerialQueue*) override { return true; }
  bool getFlags(quint32& flags) override {
    ++*reads_;
    flags = flags_;
    return true;
  }
  int lastError() const override { return 0; }

 private:
  quint32 flags_;
  int* reads_;
};

// The engines made while it lives read these flags.
class FlagsForEngines {
 public:
  explicit FlagsForEngines(quint32 flags) {
    platform::ReachabilityFlagSource::setFactoryForTesting(
        [this, flags](int*) { return std::make_unique<FakeFlags>(flags, &reads); });
  }
  ~FlagsForEngines() { platform::ReachabilityFlagSource::setFactoryForTesting({}); }
  int reads = 0;
};

TEST(Engine, onAReachableNetworkTheWiFiServersDecideWhenWiFiIsListed) {
  ExportedMac env;
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {"8.8.8.8", filter}));
  FlagsForEngines reachable(platform::ReachabilityFlag::reachable);
  DNSConfiguration engine(filter);
  EXPECT_TRUE(engine.isProtectionActive());  // only Wi-Fi holds the filter
  EXPECT_FALSE(engine.isDNSConfigured());
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {superstring}));
  EXPECT_FALSE(engine.isProtectionActive());
  EXPECT_EQ(reachable.reads, 1);  // the monitor is never started: its first reading holds

  // Without Wi-Fi the rule would judge a service the Mac does not have: all services decide.
  ASSERT_TRUE(env.mac.setServices({{"Ethernet", {filter}}}));
  DNSConfiguration wired(filter);
  EXPECT_TRUE(wired.isProtectionActive());
}

TEST(Engine, onAnUnreachableNetworkEveryListedServiceDecides) {
  ExportedMac env;
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {filter}));
  FlagsForEngines unreachable(0);
  DNSConfiguration engine(filter);
  ASSERT_NE(engine.rechability, nullptr);
  EXPECT_FALSE(engine.isProtectionActive());
  for (const char* name : {"Ethernet", "Thunderbolt Bridge"})
    ASSERT_TRUE(env.mac.setDnsServers(name, {filter}));
  EXPECT_TRUE(engine.isProtectionActive());
}

TEST(Engine, currentServersAlwaysNameEthernetAndWiFiAndTheBridgeOnlyWhenListed) {
  ExportedMac env;
  ASSERT_TRUE(env.mac.setServices({{"Wi-Fi", {filter}}}));
  DNSConfiguration engine(filter);
  EXPECT_EQ(engine.currentDNSServers(), QStringList({" (Ethernet)", filter + "\n (Wi-Fi)"}));
}

TEST(Engine, anAddressThatIsNotIPv4NeverReachesACommandLine) {
  ExportedMac env;
  DNSConfiguration engine("1.2.3.4; touch " + env.mac.rootPath() + "/owned");
  bool on = true;
  engine.turnProtectionOn([&](bool r) { on = r; });
  EXPECT_FALSE(on);
  EXPECT_TRUE(networksetupCalls(env.mac).filter("-setdnsservers").isEmpty());
  EXPECT_FALSE(QFile::exists(env.mac.rootPath() + "/owned"));
}

TEST(Engine, findsTheAddressOnlyAsAWholeServerAddress) {
  EXPECT_TRUE(DNSConfiguration::holdsAddress("8.8.8.8\n1.2.3.4\n", "1.2.3.4"));
  EXPECT_TRUE(DNSConfiguration::holdsAddress("1.2.3.4\r\n", "1.2.3.4"));
  EXPECT_FALSE(DNSConfiguration::holdsAddress("1.2.3.45\n", "1.2.3.4"));
  EXPECT_FALSE(DNSConfiguration::holdsAddress("11.2.3.4\n", "1.2.3.4"));
  EXPECT_FALSE(
      DNSConfiguration::holdsAddress("1.2.3.4 is not a recognized network service.\n", "1.2.3.4"));
  EXPECT_FALSE(DNSConfiguration::holdsAddress("", "1.2.3.4"));
}

}  // namespace
