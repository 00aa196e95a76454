/*
 * Answers requests for three fixed sections of web pages, either from files in a pages directory
 * or with small bilingual pages built in memory. servePage first decides whether the path belongs
 * to a section at all, and gives no reply if not, so that the caller can try something else.
 * Within a section it always replies, with an error status where needed. fileFor confines file
 * access to the pages directory, and the file's suffix decides the content type.
 */
#include "StaticPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace devserver {

namespace {

using Reply = DevServer::Reply;

// Compared with the first path segment exactly, case included. A new section also needs its own
// branch in builtInPage, whose last branch takes whatever the others do not.
constexpr const char* kSections[] = {"livechat", "politique-de-confidentialite",
                                     "conditions-dutilisation"};

QByteArray builtInPage(const QByteArray& section) {
  QByteArray title;
  QByteArray english;
  QByteArray french;
  if (section == "livechat") {
    title = "Live chat";
    english = "Live chat with a therapist. This local page stands in for the chat service.";
    french = "Clavardage en direct avec un th&eacute;rapeute. Cette page locale remplace le "
             "service de clavardage.";
  } else if (section == "politique-de-confidentialite") {
    title = "Privacy policy / Politique de confidentialit&eacute;";
    english = "Privacy policy. This local page stands in for the web site's page.";
    french = "Politique de confidentialit&eacute;. Cette page locale remplace celle du site.";
  } else {
    title = "Terms of use / Conditions d'utilisation";
    english = "Terms of use. This local page stands in for the web site's page.";
    french = "Conditions d'utilisation. Cette page locale remplace celle du site.";
  }
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head>\n<body>\n<h1>" + title + "</h1>\n<p lang=\"en\">" + english +
         "</p>\n<p lang=\"fr\">" + french + "</p>\n</body></html>\n";
}

// Goes by the last suffix only, in any case: "PHOTO.JPG" is image/jpeg, while "a.tar.gz" counts as
// "gz" and gets the general binary type.
QByteArray contentTypeOf(const QString& file) {
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix == "html" || suffix == "htm") return "text/html; charset=utf-8";
  if (suffix == "css") return "text/css; charset=utf-8";
  if (suffix == "js") return "text/javascript; charset=utf-8";
  if (suffix == "json") return "application/json";
  if (suffix == "svg") return "image/svg+xml";
  if (suffix == "png") return "image/png";
  if (suffix == "jpg" || suffix == "jpeg") return "image/jpeg";
  if (suffix == "gif") return "image/gif";
  if (suffix == "txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

Reply notFound() { return Reply::raw(404, "Not found\n", "text/plain; charset=utf-8"); }

// The file for a path below the pages directory; empty when the path leaves it or names none.
QString fileFor(const QString& pagesDir, const QString& relative) {
  // The canonical path has symbolic links and ".." resolved, and is empty when nothing exists
  // there. Root and file are both made canonical so that the prefix test below compares like with
  // like.
  const QString root = QFileInfo(pagesDir).canonicalFilePath();
  if (root.isEmpty()) return {};
  QString file = QFileInfo(QDir(root).filePath(relative)).canonicalFilePath();
  // Resolved a second time because "index.html" may be a link itself, or may not exist.
  if (QFileInfo(file).isDir())
    file = QFileInfo(QDir(file).filePath("index.html")).canonicalFilePath();
  // The added slash matters: with the root "/srv/pages", the file "/srv/pages-old/a.html" would
  // otherwise pass as being inside it.
  if (file.isEmpty() || !file.startsWith(root + '/') || !QFileInfo(file).isFile()) return {};
  return file;
}

}  // namespace

std::optional<DevServer::Reply> servePage(const QString& pagesDir,
                                          const DevServer::Request& request) {
  // Decoded before it is split, so "%2e%2e" is seen as ".." and "%2F" separates segments like a
  // plain slash. Empty segments are dropped, which makes "/livechat" and "/livechat/" the same.
  const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path));
  const QStringList parts = path.split('/', Qt::SkipEmptyParts);
  if (parts.isEmpty() || std::find(std::begin(kSections), std::end(kSections),
                                   parts.first()) == std::end(kSections))
    return std::nullopt;
  // Comes after the section test, so a POST to some other path still gives no reply instead of a
  // 405.
  if (request.method != "GET" && request.method != "HEAD")
    return Reply::raw(405, "Method not allowed\n", "text/plain; charset=utf-8");
  if (parts.contains("..")) return notFound();

  if (pagesDir.isEmpty()) {
    // A built-in section is a single page, so anything below it, such as "/livechat/app.js", is
    // not found.
    if (parts.size() != 1) return notFound();
    return Reply::raw(200, builtInPage(parts.first().toUtf8()), "text/html; charset=utf-8");
  }
  const QString file = fileFor(pagesDir, parts.join('/'));
  QFile content(file);
  if (file.isEmpty() || !content.open(QIODevice::ReadOnly)) return notFound();
  return Reply::raw(200, content.readAll(), contentTypeOf(file));
}

}  // namespace devserver
