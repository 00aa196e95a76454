// The networksetup stand-in, run through the real zsh as the application runs it: what it
// prints for each form, its exit status, and the DNS servers it leaves behind.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace trevlin::hostsim::testing {
namespace {

// Has to stand above the case table, as do the two texts below. The table joins their values
// during static initialisation, which runs from top to bottom within a file.
const QString header =
    QStringLiteral("An asterisk (*) denotes that a network service is disabled.\n");
const QString notValid = QStringLiteral("** Error: The parameters were not valid.\n");
const QString refused = QStringLiteral("** Error: Command requires admin privileges.\n");

// One command line for zsh and the exact text expected from it. Output and errors are read as one
// stream, so an error sentence is expected here like any other output.
struct Step {
  QString commandLine;
  QString output;
  // Only zero against non-zero is compared; the actual status appears in the failure message.
  bool succeeds = true;
};

// The steps of a case run in order on one simulated Mac, so a later step sees what an earlier one
// changed. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
struct NetworksetupCase {
  std::string name;
  // May be null, in which case the steps meet the simulated Mac as it is first laid out.
  std::function<void(SimulatedMac&)> setUp;
  std::vector<Step> steps;
  // The servers each service must hold after the last step.
  std::map<QString, QStringList> serversAfter;
};

// GoogleTest finds this through the namespace of the type. Without it, a failing case would be
// shown as raw bytes.
void PrintTo(const NetworksetupCase& c, std::ostream* os) { *os << c.name; }

const std::vector<NetworksetupCase> cases = {
    {"ListsServicesWithTheExplanatoryLine",
     nullptr,
     {{"networksetup -listallnetworkservices", header + "Ethernet\nWi-Fi\nThunderbolt Bridge\n"}},
     {}},
    {"ListsAnyServicesInTheirOrderMarkingDisabledOnes",
     [](SimulatedMac& mac) {
       // The third value false disables a service, which the list shows with an asterisk before
       // the name. The order given here is the order printed.
       ASSERT_TRUE(mac.setServices({{"Wi-Fi", {}},
                                    {"Ethernet", {}, false},
                                    {"Bluetooth PAN", {}},
                                    {"Thunderbolt Bridge", {}, false}}));
     },
     {{"networksetup -listallnetworkservices",
       header + "Wi-Fi\n*Ethernet\nBluetooth PAN\n*Thunderbolt Bridge\n"}},
     {}},
    {"ListsOnlyTheExplanatoryLineWithoutServices",
     [](SimulatedMac& mac) { ASSERT_TRUE(mac.setServices({})); },
     {{"networksetup -listallnetworkservices", header}},
     {}},
    {"GetsTheServersOneALine",
     [](SimulatedMac& mac) {
       // One address of each family, to show that both come back unchanged and in the order they
       // were set.
       ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"1.1.1.1", "2606:4700:4700::1111"}));
     },
     {{"networksetup -getdnsservers Wi-Fi", "1.1.1.1\n2606:4700:4700::1111\n"}},
     {}},
    {"GetsTheSentenceForAServiceWithoutServers",
     nullptr,
     {{"networksetup -getdnsservers \"Thunderbolt Bridge\"",
       "There aren't any DNS Servers set on Thunderbolt Bridge.\n"}},
     {}},
    {"SetsTheServersOfOneServiceSilently",
     [](SimulatedMac& mac) { ASSERT_TRUE(mac.setDnsServers("Ethernet", {"9.9.9.9"})); },
     {{"networksetup -setdnsservers Wi-Fi 10.0.0.53", ""},
      {"networksetup -getdnsservers Wi-Fi", "10.0.0.53\n"},
      {"networksetup -setdnsservers \"Thunderbolt Bridge\" 10.0.0.53 10.0.0.54", ""}},
     {{"Wi-Fi", {"10.0.0.53"}},
      {"Ethernet", {"9.9.9.9"}},
      {"Thunderbolt Bridge", {"10.0.0.53", "10.0.0.54"}}}},
    {"ClearsWithTheWordEmpty",
     [](SimulatedMac& mac) {
       // Two servers are set so that clearing has to remove the whole list, not just one entry.
       ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"10.0.0.53", "8.8.8.8"}));
     },
     {{"networksetup -setdnsservers Wi-Fi \"Empty\"", ""},
      {"networksetup -getdnsservers Wi-Fi", "There aren't any DNS Servers set on Wi-Fi.\n"}},
     {{"Wi-Fi", {}}}},
    {"NamesWithBlanksQuotesSlashesAndDisabledServicesWorkAsAnyOther",
     [](SimulatedMac& mac) {
       // The name holds both kinds of quotes, a slash and a dollar sign. In the commands, '\''
       // closes the single quotes, adds a literal quote and opens them again, and the single
       // quotes keep zsh from expanding $x. The last step leaves out " $x" to show that the
       // beginning of a name does not match. The disabled service is addressed without its
       // asterisk.
       ASSERT_TRUE(mac.setServices(
           {{"Bob's \"Dock\" 1/2 $x", {}}, {"USB 10/100/1000 LAN", {"9.9.9.9"}, false}}));
     },
     {{"networksetup -listallnetworkservices",
       header + "Bob's \"Dock\" 1/2 $x\n*USB 10/100/1000 LAN\n"},
      {"networksetup -getdnsservers 'Bob'\\''s \"Dock\" 1/2 $x'",
       "There aren't any DNS Servers set on Bob's \"Dock\" 1/2 $x.\n"},
      {"networksetup -setdnsservers 'Bob'\\''s \"Dock\" 1/2 $x' 10.0.0.53 '8.8.8.8'", ""},
      {"networksetup -getdnsservers 'USB 10/100/1000 LAN'", "9.9.9.9\n"},
      {"networksetup -setdnsservers 'USB 10/100/1000 LAN' \"Empty\"", ""},
      {"networksetup -getdnsservers 'Bob'\\''s \"Dock\" 1/2'",
       "Bob's \"Dock\" 1/2 is not a recognized network service.\n" + notValid, false}},
     {{"Bob's \"Dock\" 1/2 $x", {"10.0.0.53", "8.8.8.8"}}, {"USB 10/100/1000 LAN", {}}}},
    {"RejectsAnUnknownService",
     nullptr,
     {{"networksetup -getdnsservers Wi-Fx",
       "Wi-Fx is not a recognized network service.\n" + notValid, false},
      {"networksetup -setdnsservers Wi-Fx 10.0.0.53",
       "Wi-Fx is not a recognized network service.\n" + notValid, false},
      {"networksetup -getdnsservers \"*Wi-Fi\"",
       "*Wi-Fi is not a recognized network service.\n" + notValid, false}},
     {{"Wi-Fx", {}}}},
    {"RefusingServiceKeepsItsServers",
     [](SimulatedMac& mac) {
       // Gives the refused commands something to lose: neither a new address nor "Empty" may
       // replace 8.8.8.8. Reading Wi-Fi still works, and Ethernet can still be set.
       ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"8.8.8.8"}));
       ASSERT_TRUE(mac.setRefusing("Wi-Fi"));
     },
     {{"networksetup -setdnsservers Wi-Fi 10.0.0.53", refused, false},
      {"networksetup -setdnsservers Wi-Fi \"Empty\"", refused, false},
      {"networksetup -getdnsservers Wi-Fi", "8.8.8.8\n"},
      {"networksetup -setdnsservers Ethernet 10.0.0.53", ""}},
     {{"Wi-Fi", {"8.8.8.8"}}, {"Ethernet", {"10.0.0.53"}}}},
    {"TakesAScopedIPv6ServerAndPrintsItWithItsZone",
     nullptr,
     {{"networksetup -setdnsservers Wi-Fi 'fe80::1%en0' 8.8.8.8", ""},
      {"networksetup -getdnsservers Wi-Fi", "fe80::1%en0\n8.8.8.8\n"},
      {"networksetup -setdnsservers Ethernet 'fe80::1%'", notValid, false},
      {"networksetup -setdnsservers Ethernet '1.2.3.4%en0'", notValid, false},
      {"networksetup -setdnsservers Ethernet 'fe80::1%en0;x'", notValid, false}},
     {{"Wi-Fi", {"fe80::1%en0", "8.8.8.8"}}, {"Ethernet", {}}}},
    {"RejectsAddressesThatAreNotAddresses",
     [](SimulatedMac& mac) { ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"8.8.8.8"})); },
     {{"networksetup -setdnsservers Wi-Fi 10.0.0", notValid, false},
      {"networksetup -setdnsservers Wi-Fi $'10.0.0.53\\n1.1.1.1'", notValid, false},
      {"networksetup -setdnsservers Wi-Fi 10.0.0.53 Empty", notValid, false},
      {"networksetup -setdnsservers Wi-Fi", notValid, false},
      {"networksetup -getinfo Wi-Fi", notValid, false}},
     {{"Wi-Fi", {"8.8.8.8"}}}},
    {"QuietCommandPrintsNothingAndOthersStillPrint",
     [](SimulatedMac& mac) {
       // Quiet applies to one tool with one first argument, so -setdnsservers still prints its
       // error. A quiet command keeps its exit status: asking for the unknown Wi-Fx prints nothing
       // and still fails.
       ASSERT_TRUE(mac.setQuiet("networksetup", "-listallnetworkservices"));
       ASSERT_TRUE(mac.setQuiet("networksetup", "-getdnsservers"));
     },
     {{"networksetup -listallnetworkservices", ""},
      {"networksetup -getdnsservers Wi-Fx", "", false},
      {"networksetup -setdnsservers Wi-Fx 10.0.0.53",
       "Wi-Fx is not a recognized network service.\n" + notValid, false}},
     {}},
    {"QuietSetStillChangesOrRefuses",
     [](SimulatedMac& mac) {
       // Quiet hides the text and not the effect. Wi-Fi takes the new server, while the refusing
       // Ethernet fails without a word and stays empty.
       ASSERT_TRUE(mac.setQuiet("networksetup", "-setdnsservers"));
       ASSERT_TRUE(mac.setRefusing("Ethernet"));
     },
     {{"networksetup -setdnsservers Wi-Fi 10.0.0.53", ""},
      {"networksetup -setdnsservers Ethernet 10.0.0.53", "", false}},
     {{"Wi-Fi", {"10.0.0.53"}}, {"Ethernet", {}}}},
};

// Carries no state; each case builds its own simulated Mac in the test body, so cases cannot
// affect one another.
class NetworksetupTest : public ::testing::TestWithParam<NetworksetupCase> {};

TEST_P(NetworksetupTest, PrintsAndKeepsState) {
  const NetworksetupCase& c = GetParam();
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  if (c.setUp) c.setUp(mac);
  // A failed ASSERT inside setUp returns only from that lambda, so the test has to stop here
  // itself or the steps would run on a half-prepared Mac.
  if (::testing::Test::HasFatalFailure()) return;

  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.commandLine.toStdString());
    const ToolResult result = runShell(mac, step.commandLine);
    // Ends the case at once, because the exit status of an unfinished process means nothing and
    // later steps build on this one.
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.output, step.output);
    EXPECT_EQ(result.exitCode == 0, step.succeeds) << "exit status " << result.exitCode;
  }
  // Services that a case does not name are not checked. An unknown service is expected to give an
  // empty list, as the Wi-Fx entry shows.
  for (const auto& [service, servers] : c.serversAfter) {
    EXPECT_EQ(mac.dnsServers(service), servers) << service.toStdString();
  }
}

// Names each test after its case instead of its index, for example
// Forms/NetworksetupTest.PrintsAndKeepsState/ClearsWithTheWordEmpty.
INSTANTIATE_TEST_SUITE_P(Forms, NetworksetupTest, ::testing::ValuesIn(cases),
                         [](const auto& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace trevlin::hostsim::testing
