/*
 * Reads, replaces and locks the state files with POSIX calls and standard strings, without Qt.
 * SimulatedState.cpp uses the replacement and the lock from here and has Qt versions of
 * readLines(), isQuiet(), encodeCall() and rootProblem(); as both sides work on the same files,
 * their rules must stay in step. Text read from a file passes through validUtf8() before it is
 * compared, which trimmed() relies on. The reading and writing functions take no lock; that is
 * left to whoever holds a StateLock.
 */
#include "hostsim/StateFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace trevlin::hostsim::statefiles {

// Decodes the first character of `text`, which must not be empty, and returns its length in bytes,
// or 0 when it is not valid UTF-8; `c` means nothing then. For the bytes E2 82 AC the lead gives
// 2, the next byte 0x82 and the last 0x20AC, with a length of 3.
std::size_t utf8Sequence(std::string_view text, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // `least` is the smallest code point that needs this many bytes, so longer spellings are
  // refused: C0 80 decodes to 0, which is below 0x80. Surrogates and values past the end of
  // Unicode are no characters either.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

namespace {

// Must equal the constant in SimulatedState.h, so that both versions of rootProblem() name the
// same variable.
constexpr char rootVariable[] = "TREVLIN_MAC_ROOT";

// write() may accept only part of the bytes, so the accepted part is cut off and the rest tried
// again. A result of 0 counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// An empty file gives an empty string; only a path that cannot be opened or read gives nothing.
std::optional<std::string> readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A folder opens but cannot be read: it is no file.
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder and, when they are missing, the folders above it.
bool makePath(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) return isDirectory(dir);
  const std::size_t slash = dir.rfind('/');
  // Only a missing parent is worth another try; other errors would come back the same.
  if (errno != ENOENT || slash == std::string::npos || slash == 0) return false;
  // With only "/r" there, "/r/a/b" fails at first, the recursion creates "/r/a", and the second
  // mkdir creates "b". Another process may create the folder in the meantime, so EEXIST is
  // accepted again if it is a folder.
  return makePath(dir.substr(0, slash)) &&
         (::mkdir(dir.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(dir)));
}

// White space as Unicode has it: the ASCII white space, NEL and the space separators.
bool isUnicodeSpace(char32_t c) {
  // The Qt version of isQuiet() uses QString::trimmed(), so both have to drop the same characters
  // for a quiet file to mean the same to each.
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The text (valid UTF-8) without the white space around it.
std::string_view trimmed(std::string_view text) {
  // Relies on valid text: for a broken sequence utf8Sequence() returns 0 and there would be no
  // length to remove.
  char32_t c = 0;
  while (!text.empty()) {
    const std::size_t length = utf8Sequence(text, c);
    if (!isUnicodeSpace(c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Moves back over continuation bytes to the start of the last character. With U+3000 (E3 80
    // 80) at the end it goes back two more bytes, and all three are removed together.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    utf8Sequence(text.substr(start), c);
    if (!isUnicodeSpace(c)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace

// Works on the text alone, without following links: "/a/./b//../c" becomes "/a/c". An empty path
// stays empty.
std::string cleanPath(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (segment.empty() || segment == ".") continue;
    // A ".." that has nothing to cancel stays, above the root too ("/../a"), as the Qt-based
    // tools keep it.
    if (segment == ".." && !segments.empty() && segments.back() != "..") {
      segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string clean = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) clean += '/';
    clean += segments[i];
  }
  // A relative path whose segments cancel out, such as "a/..", names the current folder.
  return clean.empty() ? "." : clean;
}

// A relative path is joined to the working folder first; an empty one therefore gives the working
// folder itself.
std::string absoluteCleanPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return cleanPath(path);
  char cwd[PATH_MAX];
  std::string full = ::getcwd(cwd, sizeof cwd) ? cwd : "";
  full += '/';
  full += path;
  return cleanPath(full);
}

std::string validUtf8(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string valid;
  valid.reserve(text.size());
  char32_t c = 0;
  while (!text.empty()) {
    const std::size_t length = utf8Sequence(text, c);
    if (length == 0) {
      valid += "\xEF\xBF\xBD";
      // Moves on by one byte only, so a valid character right after a bad byte is kept. A
      // character cut off after E2 82 gives two replacement marks.
      text.remove_prefix(1);
    } else {
      valid.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return valid;
}

std::optional<std::string> rootProblem(const std::string& root) {
  const std::string variable = rootVariable;
  if (root.empty()) return variable + " is not set; these tools only work on a simulated Mac";
  // The Qt-based tools take a path that begins with ":" for one of their built-in resources,
  // which is never a folder: the same root is refused in the same words here.
  if (root.front() != '/' && root.front() != ':')
    return variable + " must be an absolute path: " + root;
  if (root.front() == ':' || !isDirectory(root + "/hostsim"))
    return variable + " is not a simulated Mac (no hostsim folder): " + root;
  return std::nullopt;
}

std::string encodeCall(const std::vector<std::string>& argv) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string line = "[";
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) line += ',';
    line += '"';
    for (const char c : argv[i]) {
      // Plain char may be signed; bytes from 0x80 up would then be negative, fall below 0x20 and
      // be escaped as control characters. As unsigned values they are copied unchanged, so UTF-8
      // arguments stay UTF-8.
      const auto u = static_cast<unsigned char>(c);
      switch (c) {
        case '"':
          line += "\\\"";
          break;
        case '\\':
          line += "\\\\";
          break;
        case '\b':
          line += "\\b";
          break;
        case '\f':
          line += "\\f";
          break;
        case '\n':
          line += "\\n";
          break;
        case '\r':
          line += "\\r";
          break;
        case '\t':
          line += "\\t";
          break;
        default:
          if (u < 0x20) {
            line += "\\u00";
            line += hex[u >> 4];
            line += hex[u & 0xF];
          } else {
            line += c;
          }
      }
    }
    line += '"';
  }
  line += ']';
  return line;
}

bool appendCall(const std::string& callLog, const std::vector<std::string>& argv) {
  const int fd = ::open(callLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = writeAll(fd, encodeCall(argv) + '\n');
  // close() stands first so that the descriptor is released even when the write failed.
  return ::close(fd) == 0 && written;
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::optional<std::string> content = readFile(path);
  if (!content) return lines;
  std::string_view rest = *content;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Without a final newline the remainder still counts as a line, and the view becomes empty,
    // which ends the loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(validUtf8(line));
  }
  return lines;
}

// The content goes into a new file in the same folder, and rename() then swaps it in, so a reader
// finds either the old content or the new, not half of each.
bool replaceFile(const std::string& path, std::string_view content) {
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  // rename() asks for write permission on the folder, not on the file, so without this test a
  // read-only file would be replaced.
  if (exists && ::access(path.c_str(), W_OK) != 0) return false;

  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = path + '.' + std::to_string(::getpid()) + '.' +
                std::to_string(static_cast<unsigned long>(std::time(nullptr)) + attempt);
    // O_EXCL refuses a name already in use, and the next attempt adds one to the number. When a
    // file is being replaced, the new one starts out private to its owner until fchmod() gives it
    // the final permissions.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  // The permissions stay, with what this process may do with the file granted to its owner.
  const mode_t mode = (existing.st_mode & 0777) | 0200 |
                      (::access(path.c_str(), R_OK) == 0 ? 0400 : 0) |
                      (::access(path.c_str(), X_OK) == 0 ? 0100 : 0);
  bool ok = (!exists || ::fchmod(fd, mode) == 0) && writeAll(fd, content);
  // Closed whatever happened before, and ahead of the rename, so an error reported by close()
  // still keeps the old file in place.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool writeLines(const std::string& path, const std::vector<std::string>& lines) {
  const std::size_t slash = path.rfind('/');
  // A path without a folder, or directly below "/", is refused.
  if (slash == std::string::npos || slash == 0 || !makePath(path.substr(0, slash))) return false;
  std::string content;
  for (const std::string& line : lines) {
    content += line;
    content += '\n';
  }
  return replaceFile(path, content);
}

bool isQuiet(const std::string& quietFile, const std::string& tool, const std::string& command) {
  const std::string key = command.empty() ? tool : tool + ' ' + command;
  for (const std::string& line : readLines(quietFile)) {
    if (trimmed(line) == key) return true;
  }
  return false;
}

// Blocks until the lock is free and starts again when a signal interrupts the wait. flock() ties
// the lock to this open() of the file, so a second StateLock on the same file in one process waits
// for the first as well. O_CLOEXEC keeps a program started meanwhile from inheriting the
// descriptor and holding the lock on. On failure fd_ is -1.
StateLock::StateLock(const std::string& lockFile) {
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

StateLock::~StateLock() {
  // Closing the descriptor releases the lock. The file itself stays: if it were removed, a waiting
  // process and a newcomer could each lock a different file.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace trevlin::hostsim::statefiles
