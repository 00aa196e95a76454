/*
 * Keeps the state of a simulated Mac in small files below "<root>/hostsim" and reads it back.
 * StatePaths gives each file's place, and the read and write functions take it as their argument,
 * so the state is shared through the disk rather than through memory. Most files hold one entry
 * per line and go through readLines() and writeLines(), which replaces the whole file; the call
 * log instead grows by one JSON array per line. Service names are checked or encoded before they
 * become lines or file names. Apart from that state, application bundles are looked into for
 * single Info.plist values.
 */
#include "hostsim/SimulatedState.h"

#include <arpa/inet.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>
#include <algorithm>
#include <string_view>

namespace trevlin::hostsim {

StatePaths::StatePaths(QString root) : root_(std::move(root)) {}

QString StatePaths::stateDir() const { return root_ + QStringLiteral("/hostsim"); }
QString StatePaths::servicesFile() const {
  return stateDir() + QStringLiteral("/network/services");
}
QString StatePaths::dnsDir() const { return stateDir() + QStringLiteral("/network/dns"); }
// The service name is encoded because it may hold a slash, which would otherwise point into
// another folder.
QString StatePaths::dnsFile(const QString& service) const {
  return dnsDir() + QLatin1Char('/') + encodeFileName(service);
}
QString StatePaths::refusingFile() const {
  return stateDir() + QStringLiteral("/network/refusing");
}
QString StatePaths::quietFile() const { return stateDir() + QStringLiteral("/quiet"); }
QString StatePaths::callLog() const { return stateDir() + QStringLiteral("/calls.log"); }
QString StatePaths::loadedAgentsFile() const {
  return stateDir() + QStringLiteral("/launchd/loaded");
}
QString StatePaths::activationsFile() const {
  return stateDir() + QStringLiteral("/workspace/activations");
}
QString StatePaths::quitRequestsFile() const {
  return stateDir() + QStringLiteral("/workspace/quits");
}
QString StatePaths::lockFile() const { return stateDir() + QStringLiteral("/lock"); }

// Returns the problem, so nullopt means the root can be used. The empty case comes first because
// an empty path also counts as relative and would get the less helpful message.
std::optional<QString> rootProblem(const QString& root) {
  if (root.isEmpty()) {
    return QStringLiteral("%1 is not set; these tools only work on a simulated Mac")
        .arg(QLatin1String(rootVariable));
  }
  if (QDir::isRelativePath(root)) {
    return QStringLiteral("%1 must be an absolute path: %2").arg(QLatin1String(rootVariable), root);
  }
  if (!QFileInfo(StatePaths(root).stateDir()).isDir()) {
    return QStringLiteral("%1 is not a simulated Mac (no hostsim folder): %2")
        .arg(QLatin1String(rootVariable), root);
  }
  return std::nullopt;
}

// The percent sign is encoded too, so a name that already looks encoded cannot end up with the
// same file name as another. A dot matters only in front, where it would make a hidden file or the
// names "." and "..".
QString encodeFileName(const QString& name) {
  QString out;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    const bool encode = c == QLatin1Char('%') || c == QLatin1Char('/') || c.unicode() < 0x20 ||
                        c.unicode() == 0x7f || (i == 0 && c == QLatin1Char('.'));
    if (encode) {
      // The code is padded to two hex digits and put in upper case: a slash gives 2F, a tab 09.
      out += QStringLiteral("%%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    } else {
      out += c;
    }
  }
  return out;
}

// A leading "*" marks a disabled service in the services file, a line break would split the entry
// in two, and readLines() drops empty lines, so such names would not come back as written.
bool isStorableServiceName(const QString& name) {
  return !name.isEmpty() && !name.startsWith(QLatin1Char('*')) &&
         !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'));
}

bool isServerAddress(const QString& text) {
  const qsizetype percent = text.indexOf(QLatin1Char('%'));
  const QByteArray address = (percent < 0 ? text : text.left(percent)).toLatin1();
  unsigned char buffer[16];
  if (percent < 0) {
    // The size comparison guards against characters lost in toLatin1(), which may drop or replace
    // what Latin-1 cannot hold.
    return !address.isEmpty() && address.size() == text.size() &&
           (inet_pton(AF_INET, address.constData(), buffer) == 1 ||
            inet_pton(AF_INET6, address.constData(), buffer) == 1);
  }
  const QString zone = text.mid(percent + 1);
  const bool zoneWord = !zone.isEmpty() && std::all_of(zone.begin(), zone.end(), [](QChar c) {
    return c.unicode() < 128 && c.isLetterOrNumber();
  });
  return zoneWord && address.size() == percent &&
         inet_pton(AF_INET6, address.constData(), buffer) == 1;
}

// A file that is missing or cannot be opened gives the same empty list as an empty file. Empty
// lines are skipped, which also covers the piece after the final line break.
QStringList readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines;
  for (QByteArray line : file.readAll().split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) lines << QString::fromUtf8(line);
  }
  return lines;
}

bool replaceFile(const QString& path, const QByteArray& bytes) {
  return statefiles::replaceFile(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString(),
                                 std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Creates the parent folder first. Lines are written unchecked, so one holding a line break would
// be read back as two; callers must rule that out.
bool writeLines(const QString& path, const QStringList& lines) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QByteArray bytes;
  for (const QString& line : lines) {
    bytes += line.toUtf8();
    bytes += '\n';
  }
  return replaceFile(path, bytes);
}

// The listing order is the file's order. A line "*Wi-Fi" becomes the name "Wi-Fi" with enabled
// false.
QList<ServiceEntry> readServices(const StatePaths& paths) {
  QList<ServiceEntry> services;
  for (const QString& line : readLines(paths.servicesFile())) {
    if (line.startsWith(QLatin1Char('*'))) {
      services.append({line.mid(1), false});
    } else {
      services.append({line, true});
    }
  }
  return services;
}

bool writeServices(const StatePaths& paths, const QList<ServiceEntry>& services) {
  QStringList lines;
  for (const ServiceEntry& service : services) {
    // Returning before anything is written means that one bad name leaves the whole earlier
    // listing in place.
    if (!isStorableServiceName(service.name)) return false;
    lines << (service.enabled ? service.name : QLatin1Char('*') + service.name);
  }
  return writeLines(paths.servicesFile(), lines);
}

QStringList readDnsServers(const StatePaths& paths, const QString& service) {
  return readLines(paths.dnsFile(service));
}

bool writeDnsServers(const StatePaths& paths, const QString& service, const QStringList& servers) {
  // No servers is stored as no file, which readDnsServers() reads as an empty list. A file that is
  // already absent counts as success.
  if (servers.isEmpty()) {
    QFile file(paths.dnsFile(service));
    return !file.exists() || file.remove();
  }
  return writeLines(paths.dnsFile(service), servers);
}

// The whole key must match, so a line with only the tool's name applies to calls without a command
// and does not silence the tool's other commands.
bool isQuiet(const StatePaths& paths, const QString& tool, const QString& command) {
  const QString key = command.isEmpty() ? tool : tool + QLatin1Char(' ') + command;
  for (const QString& line : readLines(paths.quietFile())) {
    if (line.trimmed() == key) return true;
  }
  return false;
}

// JSON escapes line breaks inside arguments, so a call stays on one line and readCalls() can split
// the log at line breaks.
QByteArray encodeCall(const QStringList& argv) {
  return QJsonDocument(QJsonArray::fromStringList(argv)).toJson(QJsonDocument::Compact);
}

// One element that is not a string refuses the whole line, so a call is never returned with
// arguments missing.
std::optional<QStringList> decodeCall(const QByteArray& line) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  QStringList argv;
  for (const QJsonValue& value : document.array()) {
    if (!value.isString()) return std::nullopt;
    argv << value.toString();
  }
  return argv;
}

bool appendCall(const StatePaths& paths, const QStringList& argv) {
  QFile file(paths.callLog());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray line = encodeCall(argv) + '\n';
  return file.write(line) == line.size() && file.flush();
}

QList<QStringList> readCalls(const StatePaths& paths) {
  QFile file(paths.callLog());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<QStringList> calls;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    // A line that does not decode is left out, and the calls around it are still returned.
    if (auto argv = decodeCall(line)) calls << *argv;
  }
  return calls;
}

std::optional<QString> bundleInfoValue(const QString& bundlePath, const QString& key) {
  QFile file(bundlePath + QStringLiteral("/Contents/Info.plist"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QXmlStreamReader xml(&file);
  // Only the keys of the outermost dictionary count: depth 1 is <plist>, 2 its <dict>.
  int depth = 0;
  // Set once the requested key has been read, so that the next element at depth 3 is taken as its
  // value.
  bool wanted = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      --depth;
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    ++depth;
    if (depth != 3) continue;
    if (xml.name() == QLatin1String("key")) {
      wanted = xml.readElementText() == key;
      // readElementText() has already consumed the closing tag, so the loop will not see it.
      // Without this step depth would stay at 3 and the value that follows would be counted at 4
      // and missed.
      --depth;
    } else if (wanted) {
      // A value of another type, such as an array or a boolean, is reported like an absent key.
      if (xml.name() != QLatin1String("string")) return std::nullopt;
      return xml.readElementText();
    }
  }
  return std::nullopt;
}

StateLock::StateLock(const StatePaths& paths)
    : lock_(QFile::encodeName(paths.lockFile()).toStdString()) {}

}  // namespace trevlin::hostsim
