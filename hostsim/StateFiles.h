#pragma once

// The parts of the simulated Mac's state (see SimulatedState.h for the layout) that a stand-in
// needs to take one call, written against the C++ standard library and POSIX only, so that a
// stand-in the application waits for at every start can do without Qt. Files are read and
// written exactly as the Qt-based tools do; texts are UTF-8 bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevlin::hostsim::statefiles {

// The path with repeated "/" and the "." and ".." segments resolved textually (a ".." with
// nothing before it to cancel is kept), and no trailing "/" except for the root; "" stays "",
// a relative path that cancels out becomes ".".
std::string cleanPath(std::string_view path);
// The clean absolute form of a path, relative ones taken against the working directory.
std::string absoluteCleanPath(std::string_view path);

// The length of the UTF-8 sequence at the start of `text` when it is well formed (no overlong
// form, no surrogate, nothing above U+10FFFF), else 0; `c` is its code point.
std::size_t utf8Sequence(std::string_view text, char32_t& c);

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by
// U+FFFD and without a byte order mark at its start, as the Qt-based tools read texts from the
// command line, the environment and the state files.
std::string validUtf8(std::string_view text);

// The explanation when `root` (already clean) does not name a laid-out simulated Mac.
std::optional<std::string> rootProblem(const std::string& root);

// One call as a compact JSON array of strings, without the line end.
std::string encodeCall(const std::vector<std::string>& argv);
bool appendCall(const std::string& callLog, const std::vector<std::string>& argv);

// Lines of a text file; a missing file has none. Empty lines and trailing carriage returns
// are dropped.
std::vector<std::string> readLines(const std::string& path);
// Replaces the file atomically with `content`: a new file in the same folder, renamed over it;
// nothing waits for the disk. An existing file must be writable; its read, write and execute
// permissions stay, and its owner is given what this process may do with it.
bool replaceFile(const std::string& path, std::string_view content);
// Replaces the file as replaceFile does with the lines, each ended by a newline; creates its
// folder.
bool writeLines(const std::string& path, const std::vector<std::string>& lines);

// Whether the quiet file holds a line that is "<tool> <command>" (or "<tool>" when there is
// no command) once white space around it is trimmed.
bool isQuiet(const std::string& quietFile, const std::string& tool, const std::string& command);

// Holds the state lock for its lifetime (flock on the lock file, released by the system when
// the process ends).
class StateLock {
 public:
  explicit StateLock(const std::string& lockFile);
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  bool isLocked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace trevlin::hostsim::statefiles
