// The filtering DNS engine over the stand-in networksetup, through the real zsh: how it reads
// the listing and the servers, what it runs, and what the Mac's services hold afterwards. The
// table of Macs taken through a whole protection cycle is in FilterOnEveryServiceTest.cpp.

#include "ProtectionFixture.h"
#include "common/PreferenceKeys.h"
#include "platform/UserDefaults.h"
#include "protection/DNSConfiguration.h"
#include "support/AppHarness.h"

#include <QFile>

#include <optional>

namespace {

using protection_testing::ExportedMac;
using protection_testing::networksetupCalls;
using protection_testing::printedLines;

// Plain dotted IPv4, since turnProtectionOn refuses an address of any other form, as a later test
// shows.
const QString filter = QStringLiteral("10.0.0.5");

// A simulated Mac for this process and preferences of the test's own.
struct EngineEnv {
  // Members are built from the top down and destroyed in reverse, so the simulated Mac is there
  // before the harness starts and outlives it. mac is only a reference into exported, so it must
  // stay below it.
  ExportedMac exported;
  AppHarness app;
  trevlin::hostsim::SimulatedMac& mac = exported.mac;
};

// Both services hold the filter from the start, yet the first call still sets them: what counts is
// the engine's own last read-back, not the state of the Mac.
TEST(Engine, skipsTheSetCommandsOnlyWhenTheLastReadBackFoundEveryListedServiceFiltered) {
  EngineEnv env;
  ASSERT_TRUE(env.mac.setServices({{"Ethernet", {filter}}, {"Wi-Fi", {filter}}}));
  DNSConfiguration engine(filter);
  ASSERT_TRUE(env.mac.clearCalls());

  // Before any read-back the shortcut never applies.
  bool on = false;
  // The count compares whole lines, so the text has to match what the engine prints letter for
  // letter.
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
  // The full list, in order: two listings, then one query for each service, and no set command.
  // Even the shortcut checks the Mac again before it reports success.
  EXPECT_EQ(networksetupCalls(env.mac),
            QStringList({"-listallnetworkservices", "-listallnetworkservices",
                         "-getdnsservers|Ethernet", "-getdnsservers|Wi-Fi"}));
}

TEST(Engine, namesEachServiceAsOneWordAndTheKnownOnesByTheirFixedTokens) {
  EXPECT_EQ(DNSConfiguration::commandToken("Ethernet"), "Ethernet");
  EXPECT_EQ(DNSConfiguration::commandToken("Wi-Fi"), "Wi-Fi");
  EXPECT_EQ(DNSConfiguration::commandToken("Thunderbolt Bridge"), "\"Thunderbolt Bridge\"");
  // Inside single quotes zsh takes everything literally except the quote itself, so the token
  // closes the quotes, adds an escaped one and opens them again: 'Bob' then \' then 's LAN'.
  EXPECT_EQ(DNSConfiguration::commandToken("Bob's LAN"), "'Bob'\\''s LAN'");

  EngineEnv env;
  // Holds both kinds of quote, a variable, a command substitution in backticks, a backslash and a
  // history sign, each of which a shell may act on, and %1, which a chained QString::arg would
  // take for a place marker.
  const QString odd = "it's \"$HOME\" `id` \\ %1 !x";
  ASSERT_TRUE(env.mac.setServices({{"Thunderbolt Bridge", {"9.9.9.9"}}, {odd, {}}}));
  DNSConfiguration engine(filter);
  engine.turnProtectionOn([](bool) {});
  engine.turnProtectionOff([](bool) {});
  // What zsh handed over: one argument for each name, "Empty" unquoted, kept servers one each.
  const QList<QStringList> calls = env.mac.calls();
  for (const QStringList& call :
       {QStringList{"networksetup", "-setdnsservers", odd, filter},
        QStringList{"networksetup", "-setdnsservers", "Thunderbolt Bridge", "9.9.9.9"},
        QStringList{"networksetup", "-setdnsservers", odd, "Empty"}}) {
    EXPECT_TRUE(calls.contains(call)) << call.join(u'|').toStdString();
  }
}

TEST(Engine, readsEveryServiceOfTheListingWhateverItsName) {
  const QString header = "An asterisk (*) denotes that a network service is disabled.\n";
  // In the mixed case a lone asterisk gives no service, CR LF ends a line like LF, the second
  // Wi-Fi is dropped, and only one asterisk is taken off, so **Two becomes *Two. The last case
  // keeps U+2028 and the vertical tab inside the name, although serversInOutput breaks lines at
  // both.
  const struct {
    QString listing;
    QStringList services;
  } cases[] = {
      {header + "Ethernet\n*Wi-Fi\nUSB 10/100/1000 LAN\n",
       {"Ethernet", "Wi-Fi", "USB 10/100/1000 LAN"}},
      {header, {}},
      {"", {}},
      {header + "*\nWi-Fi\r\nWi-Fi\n**Two\n", {"Wi-Fi", "*Two"}},
      // Only the first line can be the explanation; other text is a service's name.
      {"Wi-Fi\n" + header, {"Wi-Fi", header.trimmed()}},
      {"zsh: command not found: networksetup\n", {"zsh: command not found: networksetup"}},
      {header + QStringLiteral("Caf\u00e9\u2028Bar \"1\"\vx\n"),
       {QStringLiteral("Caf\u00e9\u2028Bar \"1\"\vx")}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DNSConfiguration::servicesInListing(c.listing), c.services)
        << c.listing.toStdString();
}

TEST(Engine, readsTheServersOnlyFromAListOfAddressesOrTheSentenceForNone) {
  const struct {
    QString output;
    std::optional<QStringList> servers;
  } cases[] = {
      {"8.8.8.8\n8.8.4.4\n", QStringList{"8.8.8.8", "8.8.4.4"}},
      {"2606:4700:4700::1111\n1.1.1.1\n", QStringList{"2606:4700:4700::1111", "1.1.1.1"}},
      {"There aren't any DNS Servers set on Wi-Fi.\n", QStringList{}},
      {"Wi-Fx is not a recognized network service.\n** Error: The parameters were not valid.\n",
       std::nullopt},
      {"** Error: Command requires admin privileges.\n", std::nullopt},
      {"8.8.8.8\n8.8.8.8; touch owned\n", std::nullopt},
      {"", std::nullopt},
      // Every kind of line break ends a line; CR LF is one break.
      {QStringLiteral("8.8.8.8\u20281.1.1.1\u00859.9.9.9\r\r\n4.4.4.4\v\f2.2.2.2"),
       QStringList{"8.8.8.8", "1.1.1.1", "9.9.9.9", "4.4.4.4", "2.2.2.2"}},
      {"0.0.0.0\n255.255.255.255\n::ffff:1.2.3.4\n",
       QStringList{"0.0.0.0", "255.255.255.255", "::ffff:1.2.3.4"}},
      {"08.8.8.8\n", std::nullopt},
      {"256.1.1.1\n", std::nullopt},
      {"1.2.3\n", std::nullopt},
      {"1.2.3.4.5\n", std::nullopt},
      {"1..2.3\n", std::nullopt},
      {QStringLiteral("\u0661.1.1.1\n"), std::nullopt},
      // A scoped address as networksetup prints it; its zone is an interface's name or number.
      {"fe80::1%en0\nfe80::2%12\n", QStringList{"fe80::1%en0", "fe80::2%12"}},
      {"fe80::1%\n", std::nullopt},
      {"fe80::1%en0;id\n", std::nullopt},
      {"fe80::1%en 0\n", std::nullopt},
      {"fe80::1%%en0\n", std::nullopt},
      {"fe80::1%en0%en1\n", std::nullopt},
      {QStringLiteral("fe80::1%en\u0660\n"), std::nullopt},
      {"1.2.3.4%en0\n", std::nullopt},
      {"%en0\n", std::nullopt},
      {"12:34\n", std::nullopt},
      // IPv6 addresses made only of the allowed characters are still parsed whole.
      {"1:2:3:4:5:6:7:8\n::\n1:2:3:4:5:6:1.2.3.4\n",
       QStringList{"1:2:3:4:5:6:7:8", "::", "1:2:3:4:5:6:1.2.3.4"}},
      {"1::2::3\n", std::nullopt},
      {"12345::1\n", std::nullopt},
      {"1:2:3:4:5:6:7:8:9\n", std::nullopt},
      {"1:2:3:4:5:6:7:8::\n", std::nullopt},
      {"::1.2.3.04\n", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DNSConfiguration::serversInOutput(c.output), c.servers) << c.output.toStdString();
}

TEST(Engine, keptServersThatAreNotAddressesNeverReachACommandLine) {
  EngineEnv env;
  ASSERT_TRUE(env.mac.setServices({{"Wi-Fi", {filter}}}));
  // Written straight into the preferences in place of what turning on would have kept, so that
  // turning off meets an entry the engine did not store itself. It has to follow EngineEnv, which
  // sets up the preferences used here.
  platform::UserDefaults::standard().setObject(
      PreferenceKey::dnsServersBeforeFilter,
      QVariantMap{
          {"Wi-Fi", QStringList{"8.8.8.8", "1.1.1.1; touch " + env.mac.rootPath() + "/owned"}}});
  DNSConfiguration engine(filter);
  bool off = false;
  engine.turnProtectionOff([&](bool r) { off = r; });
  EXPECT_TRUE(off);
  // Entries are judged one by one: the bad one is dropped, the good one is still put back, and
  // turning off reports success.
  EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{"8.8.8.8"});
  // The file would exist if the shell had run the part after the semicolon.
  EXPECT_FALSE(QFile::exists(env.mac.rootPath() + "/owned"));
}

TEST(Engine, servicesWhoseServersCannotBeReadAreNeverReportedFilteredAndAreClearedWhenTurnedOff) {
  EngineEnv env;
  ASSERT_TRUE(env.mac.setQuiet("networksetup", "-getdnsservers"));
  DNSConfiguration engine(filter);
  // Starts as the opposite of the expected result, so a callback that never ran would fail the
  // test too.
  bool on = true;
  engine.turnProtectionOn([&](bool r) { on = r; });
  EXPECT_FALSE(on);
  // The set command took effect all the same; only the missing read-back makes the result false.
  EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter});
  // Nothing was learnt of the servers before, so nothing is kept.
  EXPECT_FALSE(
      platform::UserDefaults::standard().object(PreferenceKey::dnsServersBeforeFilter).isValid());
  bool off = false;
  engine.turnProtectionOff([&](bool r) { off = r; });
  EXPECT_TRUE(off);
  // With no kept servers to put back, each service is left with no servers of its own rather than
  // with the filter.
  for (const char* service : {"Ethernet", "Wi-Fi", "Thunderbolt Bridge"})
    EXPECT_TRUE(env.mac.dnsServers(service).isEmpty()) << service;
}

// A service resolves through every server it holds: it is filtered only with the filter alone.
TEST(Engine, onAReachableNetworkEveryListedServiceStillDecidesAndOnlyTheFilterAloneCounts) {
  EngineEnv env;  // the harness's network can be reached
  for (const char* name : {"Ethernet", "Thunderbolt Bridge"})
    ASSERT_TRUE(env.mac.setDnsServers(name, {filter}));
  DNSConfiguration engine(filter);
  for (const QStringList& others :
       {QStringList{}, QStringList{"8.8.8.8", filter}, QStringList{filter, "8.8.8.8"},
        QStringList{filter, "fe80::1%en0"}, QStringList{"10.0.0.50"}}) {
    ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", others));
    EXPECT_FALSE(engine.isProtectionActive()) << others.join(u' ').toStdString();
    EXPECT_FALSE(engine.isDNSConfigured());
  }
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {filter}));
  EXPECT_TRUE(engine.isProtectionActive());
  EXPECT_TRUE(engine.isDNSConfigured());

  // Turning on after a read-back that found the filter among others sets it back alone.
  ASSERT_TRUE(env.mac.setDnsServers("Ethernet", {filter, "8.8.8.8"}));
  EXPECT_FALSE(engine.isProtectionActive());
  bool on = false;
  engine.turnProtectionOn([&](bool r) { on = r; });
  EXPECT_TRUE(on);
  EXPECT_EQ(env.mac.dnsServers("Ethernet"), QStringList{filter});
}

// The kept servers are the person's own: those of a service that is gone are forgotten (a
// listing that cannot be read forgets nothing), and servers set since on a service that no
// longer holds the filter stay as they are when protection is turned off.
TEST(Engine, keptServersGoWithTheirServiceAndNeverReplaceServersSetSince) {
  EngineEnv env;
  ASSERT_TRUE(env.mac.setServices({{"Wi-Fi", {"8.8.8.8"}}, {"USB LAN", {"9.9.9.9"}}}));
  DNSConfiguration engine(filter);
  engine.turnProtectionOn([](bool) {});
  auto& defaults = platform::UserDefaults::standard();
  const auto kept = [&] { return defaults.object(PreferenceKey::dnsServersBeforeFilter).toMap(); };
  ASSERT_EQ(kept().keys(), QStringList({"USB LAN", "Wi-Fi"}));

  ASSERT_TRUE(env.mac.setServices({{"Wi-Fi", {filter}}}));
  ASSERT_TRUE(env.mac.setQuiet("networksetup", "-listallnetworkservices"));
  engine.isProtectionActive();
  EXPECT_EQ(kept().keys(), QStringList({"USB LAN", "Wi-Fi"}));
  ASSERT_TRUE(env.mac.setQuiet("networksetup", "-listallnetworkservices", false));
  engine.isProtectionActive();
  EXPECT_EQ(kept().keys(), QStringList{"Wi-Fi"});

  // The service comes back with servers of its own; Wi-Fi is changed while protected.
  ASSERT_TRUE(env.mac.setServices({{"Wi-Fi", {"1.1.1.1"}}, {"USB LAN", {"1.2.3.4"}}}));
  bool off = false;
  engine.turnProtectionOff([&](bool r) { off = r; });
  EXPECT_TRUE(off);
  EXPECT_EQ(env.mac.dnsServers("USB LAN"), QStringList{"1.2.3.4"});
  EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{"1.1.1.1"});
  EXPECT_FALSE(defaults.object(PreferenceKey::dnsServersBeforeFilter).isValid());
  EXPECT_TRUE(networksetupCalls(env.mac).filter("-setdnsservers|Wi-Fi|8.8.8.8").isEmpty());
}

TEST(Engine, currentServersNameEthernetAndWiFiAlwaysThenTheBridgeAndEveryOtherListedService) {
  EngineEnv env;
  ASSERT_TRUE(env.mac.setServices({{"USB 10/100/1000 LAN", {"9.9.9.9"}}, {"Wi-Fi", {filter}}}));
  DNSConfiguration engine(filter);
  // Ethernet is not on this Mac but still gets an entry, with nothing before its name. Wi-Fi comes
  // before the USB service although the listing has them the other way round, and the bridge,
  // which is not listed, has no entry.
  EXPECT_EQ(engine.currentDNSServers(),
            QStringList({" (Ethernet)", filter + "\n (Wi-Fi)", "9.9.9.9\n (USB 10/100/1000 LAN)"}));
}

TEST(Engine, anAddressThatIsNotIPv4NeverReachesACommandLine) {
  EngineEnv env;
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
  // Here the address stands as a separate word, but the line holds more than an address, so it
  // does not count as a server.
  EXPECT_FALSE(
      DNSConfiguration::holdsAddress("1.2.3.4 is not a recognized network service.\n", "1.2.3.4"));
  EXPECT_FALSE(DNSConfiguration::holdsAddress("", "1.2.3.4"));
}

}  // namespace
