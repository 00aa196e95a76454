// Stand-in for the Mac's launchctl: "load" and "unload" of launch agent property lists, kept as
// the list of loaded paths in the simulated Mac's state. Nothing is started; like the Mac's tool
// it is silent on success and reports problems on standard error.
//
// The application waits for this tool at every start, so it is built on the C++ standard
// library and POSIX alone: it keeps the state as the Qt-based tools do (see ToolRun.h and
// SimulatedState.h), without the cost of loading Qt.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/StateFiles.h"
#include "hostsim/XmlCheck.h"

using namespace trevlin::hostsim::statefiles;

namespace {

constexpr int setupFailure = 78;
constexpr int usageError = 64;
constexpr char tool[] = "launchctl";

void write(FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// One call: the simulated Mac from the environment, the state lock for the whole call, the
// call recorded, and nothing printed when the Mac keeps this command quiet.
class Call {
 public:
  Call(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) args_.push_back(validUtf8(argv[i]));
    const char* variable = std::getenv("TREVLIN_MAC_ROOT");
    const std::string root = cleanPath(validUtf8(variable ? variable : ""));
    if (const auto problem = rootProblem(root)) {
      write(stderr, std::string(tool) + ": " + *problem + '\n');
      return;
    }
    const std::string stateDir = root + "/hostsim";
    auto lock = std::make_unique<StateLock>(stateDir + "/lock");
    if (!lock->isLocked()) {
      write(stderr,
            std::string(tool) + ": cannot lock the simulated Mac's state: " + stateDir + "/lock\n");
      return;
    }
    std::vector<std::string> call{tool};
    call.insert(call.end(), args_.begin(), args_.end());
    if (!appendCall(stateDir + "/calls.log", call)) {
      write(stderr, std::string(tool) + ": cannot record the call in " + stateDir + "/calls.log\n");
      return;
    }
    quiet_ = isQuiet(stateDir + "/quiet", tool, args_.empty() ? std::string() : args_[0]);
    loadedAgentsFile_ = stateDir + "/launchd/loaded";
    lock_ = std::move(lock);
  }

  bool ok() const { return lock_ != nullptr; }
  const std::vector<std::string>& args() const { return args_; }
  const std::string& loadedAgentsFile() const { return loadedAgentsFile_; }

  void err(const std::string& text) const {
    if (!quiet_) write(stderr, text);
  }

 private:
  std::vector<std::string> args_;
  std::string loadedAgentsFile_;
  std::unique_ptr<StateLock> lock_;
  bool quiet_ = false;
};

int usage(const Call& call, const std::string& problem) {
  call.err(problem +
           "Usage: launchctl load <path> ...\n"
           "       launchctl unload <path> ...\n");
  return usageError;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// A property list in the XML form (a well-formed document whose root element is "plist") or in
// the binary form (recognised by its header).
bool isPropertyList(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string content;
  char buffer[16384];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (got < 0) return false;
  if (content.starts_with("bplist")) return true;
  return trevlin::hostsim::isWellFormedXml(content, "plist");
}

int loadOrUnload(const Call& call, bool load) {
  std::vector<std::string> loaded = readLines(call.loadedAgentsFile());
  bool failed = false;
  for (auto file = call.args().begin() + 1; file != call.args().end(); ++file) {
    const char* problem = nullptr;
    if (!exists(*file)) {
      problem = "No such file or directory";
    } else if (load && !isPropertyList(*file)) {
      problem = "Invalid property list";
    } else {
      const std::string key = absoluteCleanPath(*file);
      const bool isLoaded = std::find(loaded.begin(), loaded.end(), key) != loaded.end();
      if (load && isLoaded) {
        problem = "service already loaded";
      } else if (!load && !isLoaded) {
        problem = "Could not find specified service";
      } else if (load) {
        loaded.push_back(key);
      } else {
        std::erase(loaded, key);
      }
    }
    if (problem) {
      call.err(*file + ": " + problem + '\n');
      failed = true;
    }
  }
  if (!writeLines(call.loadedAgentsFile(), loaded)) {
    call.err("launchctl: cannot save the loaded services\n");
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Call call(argc, argv);
  if (!call.ok()) return setupFailure;

  const std::vector<std::string>& args = call.args();
  const std::string command = args.empty() ? std::string() : args[0];
  if (command != "load" && command != "unload") {
    return usage(call,
                 command.empty() ? std::string() : "Unrecognized subcommand: " + command + '\n');
  }
  if (args.size() < 2) return usage(call, std::string());
  return loadOrUnload(call, command == "load");
}
