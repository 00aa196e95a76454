// simmac: acts on a simulated Mac from outside, as a person would on a Mac: lists and installs
// applications, opens one (it becomes the active application, which the program watches), and
// reads or changes the DNS servers of a network service.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "hostsim/Applications.h"
#include "hostsim/RootLayout.h"
#include "hostsim/SimulatedState.h"

using namespace trevlin::hostsim;

namespace {

// Turns a command line into one operation on a folder that stands for a Mac, and returns its exit
// status. The run function settles the root folder, lays it out through a Mac object and only then
// compares the command, so the folder exists by the time any operation reads or writes it.
// Application commands work on the bundles in the applications folder; open, services and dns work
// on the state files and take the state lock for it. Failures go through one helper that prints to
// standard error and gives the status to return.
const char usage[] =
    "usage: simmac [--root DIR] COMMAND\n"
    "\n"
    "  apps                        lists the applications: bundle, identifier, name\n"
    "  add-app NAME [IDENTIFIER]   installs NAME.app in /Applications, with an icon\n"
    "  open NAME|IDENTIFIER        makes the application the active one, as opening it would\n"
    "  samples                     installs the sample applications that are missing\n"
    "  services                    lists the network services (* marks a disabled one)\n"
    "  dns SERVICE                 prints the DNS servers of a service\n"
    "  dns SERVICE ADDRESS...      sets them; \"empty\" (or \"\") clears them\n"
    "\n"
    "The simulated Mac is the folder given with --root, else $TREVLIN_MAC_ROOT, else the one\n"
    "that scripts/run.sh uses with this build (%1).\n";

// Differs from the failure status, so a calling script can tell a wrong command line from an
// operation that did not work.
constexpr int usageError = 64;
constexpr int failure = 1;

void out(const QString& text) { std::fputs(text.toUtf8().constData(), stdout); }

// The Mac of scripts/run.sh's runs with the build folder this program was built in (it sits at
// the top of that folder): the program's own default Mac under the run's home.
QString runCommandsMac() {
  // Needs the QCoreApplication that main creates before it calls run. The macro has to expand to a
  // string literal, because it is joined to the "/" at compile time.
  return QCoreApplication::applicationDirPath() + QStringLiteral("/" TREVLIN_RUN_MAC_IN_BUILD);
}

void printUsage(FILE* stream) {
  // The usage text is itself the format string: its one %1 becomes the default root. Another
  // percent sign followed by a digit in that text would be taken for a placeholder too.
  std::fputs(QString::fromLatin1(usage).arg(runCommandsMac()).toUtf8().constData(), stream);
}

// Returns the status so that callers can report and leave in one statement.
int fail(const QString& text) {
  std::fprintf(stderr, "simmac: %s\n", text.toUtf8().constData());
  return failure;
}

struct Sample {
  const char* name;
  const char* identifier;
  const char* colour;
};

const Sample samples[] = {
    {"Lucky Spin Casino", "com.example.luckyspin", "#c0392b"},
    {"Poker Night", "com.example.pokernight", "#27ae60"},
    {"Sports Bets Live", "com.example.sportsbets", "#2980b9"},
    {"Notes", "com.example.notes", "#f1c40f"},
    {"Calculator", "com.example.calculator", "#7f8c8d"},
};

// A rounded square in the colour with the name's first letter.
QByteArray iconFor(const QString& name, const QString& colour) {
  // Escaping comes last: a name starting with "&" gives "&amp;", which keeps the SVG well-formed,
  // while upper-casing after it would spoil the entity.
  const QString letter = name.left(1).toUpper().toHtmlEscaped();
  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" "
             "viewBox=\"0 0 128 128\"><rect x=\"8\" y=\"8\" width=\"112\" height=\"112\" "
             "rx=\"26\" fill=\"%1\"/><text x=\"64\" y=\"86\" font-family=\"sans-serif\" "
             "font-size=\"64\" font-weight=\"bold\" fill=\"#ffffff\" "
             "text-anchor=\"middle\">%2</text></svg>\n")
      .arg(colour, letter)
      .toUtf8();
}

QString colourFor(const QString& name) {
  static const char* const colours[] = {"#8e44ad", "#16a085", "#d35400", "#2c3e50", "#e84393"};
  // The remainder keeps the index inside the table, 0 to 4 for its five colours. Called without a
  // seed, qHash gives a name the same colour on each run.
  return QString::fromLatin1(colours[qHash(name) % (sizeof colours / sizeof *colours)]);
}

QString defaultIdentifier(const QString& name) {
  QString word;
  // Keeps only ASCII letters and digits: "Poker Night 2" becomes "com.example.pokernight2". A name
  // with none of them, such as one written wholly in Cyrillic, gets "com.example.app".
  for (const QChar c : name.toLower())
    if (c.isLetterOrNumber() && c.unicode() < 128) word += c;
  return QStringLiteral("com.example.") + (word.isEmpty() ? QStringLiteral("app") : word);
}

class Mac {
 public:
  explicit Mac(const QString& root) : layout_(root), paths_(root) {}

  std::optional<QString> layOut() const { return layout_.layOut(TREVLIN_HOSTSIM_TOOLS_DIR); }

  int apps() const {
    for (const ApplicationBundle& app : listApplications(layout_.applicationsPath())) {
      // The three texts are filled in by one call, so a "%1" inside an application's name is
      // printed as it is. The "-" keeps the identifier column from being empty.
      out(QStringLiteral("%1\t%2\t%3\n")
              .arg(QFileInfo(app.path).fileName(), app.identifier.isEmpty() ? "-" : app.identifier,
                   app.name));
    }
    return 0;
  }

  int addApp(const QString& name, const QString& identifier, const QString& colour) const {
    // A slash would lead out of the applications folder, and the leading dot rules out "." and
    // ".." along with hidden names.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
      return fail(QStringLiteral("\"%1\" cannot be the name of an application").arg(name));
    // "Chess" and "Chess.app" both give the bundle "Chess.app" shown as "Chess". Only the last
    // suffix is cut, so "Chess 2.0" becomes "Chess 2.0.app" and is still shown as "Chess 2.0".
    const QString bundleName = name.endsWith(QLatin1String(".app")) ? name : name + ".app";
    const QString shownName = QFileInfo(bundleName).completeBaseName();
    const QString path = writeApplicationBundle(layout_.applicationsPath(), bundleName, identifier,
                                                shownName, iconFor(shownName, colour));
    if (path.isEmpty()) return fail(QStringLiteral("cannot write the bundle of ") + bundleName);
    out(path + QLatin1Char('\n'));
    return 0;
  }

  int samples() const {
    // The leading :: is needed because inside the class the plain name means this method, not the
    // table.
    for (const Sample& sample : ::samples) {
      const QString name = QString::fromUtf8(sample.name);
      // A bundle that is already there stays untouched, so the command can be repeated.
      if (QFileInfo::exists(layout_.applicationsPath() + "/" + name + ".app")) continue;
      if (const int status = addApp(name, sample.identifier, sample.colour)) return status;
    }
    return 0;
  }

  int open(const QString& wanted) const {
    for (const ApplicationBundle& app : listApplications(layout_.applicationsPath())) {
      const QString bundleName = QFileInfo(app.path).fileName();
      // The first listed application that fits wins, in any letter case: "poker night", "Poker
      // Night.app" and "com.example.pokernight" all find the same sample. An empty identifier is
      // left out of the comparison, or an empty argument would match an application that has none.
      const bool matches =
          app.name.compare(wanted, Qt::CaseInsensitive) == 0 ||
          bundleName.compare(wanted, Qt::CaseInsensitive) == 0 ||
          QFileInfo(bundleName).completeBaseName().compare(wanted, Qt::CaseInsensitive) == 0 ||
          (!app.identifier.isEmpty() && app.identifier.compare(wanted, Qt::CaseInsensitive) == 0);
      if (!matches) continue;
      const StateLock lock(paths_);
      if (!lock.isLocked() || !appendActivation(paths_, app.name, app.identifier))
        return fail(QStringLiteral("cannot write ") + paths_.activationsFile());
      out(QStringLiteral("%1 (%2) is the active application\n")
              .arg(app.name, app.identifier.isEmpty() ? "no identifier" : app.identifier));
      return 0;
    }
    return fail(QStringLiteral("no application \"%1\" in %2 (see simmac apps)")
                    .arg(wanted, layout_.applicationsPath()));
  }

  int services() const {
    const StateLock lock(paths_);
    for (const ServiceEntry& service : readServices(paths_))
      out((service.enabled ? QString() : QStringLiteral("*")) + service.name + '\n');
    return 0;
  }

  int dns(const QString& service, const QStringList& servers) const {
    // Held to the end of the method, so the check that the service exists and the read or write
    // after it happen under one lock.
    const StateLock lock(paths_);
    if (!lock.isLocked()) return fail(QStringLiteral("cannot lock ") + paths_.lockFile());
    bool listed = false;
    for (const ServiceEntry& entry : readServices(paths_)) listed |= entry.name == service;
    if (!listed)
      return fail(QStringLiteral("no network service \"%1\" (see simmac services)").arg(service));
    if (servers.isEmpty()) {
      const QStringList current = readDnsServers(paths_, service);
      out(current.isEmpty() ? QStringLiteral("(none)\n") : current.join('\n') + '\n');
      return 0;
    }
    // A lone "empty" or "" turns into an empty list, which is what gets written. Next to other
    // arguments "empty" is checked as an address like the rest.
    QStringList addresses = servers;
    if (servers.size() == 1 && (servers.first().isEmpty() ||
                                servers.first().compare("empty", Qt::CaseInsensitive) == 0))
      addresses.clear();
    // All addresses are checked before anything is written, so one bad address leaves the stored
    // list as it was.
    for (const QString& address : addresses)
      if (!isServerAddress(address))
        return fail(QStringLiteral("\"%1\" is not an IP address").arg(address));
    if (!writeDnsServers(paths_, service, addresses))
      return fail(QStringLiteral("cannot write the DNS servers of ") + service);
    return 0;
  }

 private:
  RootLayout layout_;
  StatePaths paths_;
};

int run(QStringList args) {
  QString root = qEnvironmentVariable(rootVariable, runCommandsMac());
  // Recognised only in front of the command and with a value: "--root DIR apps" leaves "apps" as
  // the arguments, and DIR replaces the environment's choice.
  if (args.size() >= 2 && args.first() == "--root") {
    root = args.at(1);
    args = args.mid(2);
  }
  if (args.isEmpty() || args.first() == "-h" || args.first() == "--help") {
    // Help that was asked for goes to standard output with status 0; a missing command is an
    // error, on standard error with status 64.
    printUsage(args.isEmpty() ? stderr : stdout);
    return args.isEmpty() ? usageError : 0;
  }
  const Mac mac(QDir(root).absolutePath());
  if (const auto problem = mac.layOut()) return fail(*problem);

  const QString command = args.takeFirst();
  // Counted after the command was taken off, so these are the command's own arguments. A known
  // command with a wrong count matches no line below and ends at the usage text.
  const qsizetype count = args.size();
  if (command == "apps" && count == 0) return mac.apps();
  if (command == "add-app" && (count == 1 || count == 2))
    return mac.addApp(args[0], count == 2 ? args[1] : defaultIdentifier(args[0]),
                      colourFor(args[0]));
  if (command == "open" && count == 1) return mac.open(args[0]);
  if (command == "samples" && count == 0) return mac.samples();
  if (command == "services" && count == 0) return mac.services();
  if (command == "dns" && count >= 1) return mac.dns(args[0], args.mid(1));
  printUsage(stderr);
  return usageError;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return run(QCoreApplication::arguments().mid(1));
}
