#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "hostsim/SimulatedState.h"

namespace trevlin::hostsim {

// One call of a stand-in tool: finds the simulated Mac from the environment, takes the state
// lock for the whole call, records the call and prints on the tool's behalf, saying nothing
// when the Mac is set to keep this tool quiet for this command.
class ToolRun {
 public:
  ToolRun(QString tool, int argc, char** argv);
  ~ToolRun();
  ToolRun(const ToolRun&) = delete;
  ToolRun& operator=(const ToolRun&) = delete;

  // False when there is no usable simulated Mac; the reason has been printed on standard
  // error and nothing was written anywhere.
  bool ok() const { return paths_ != nullptr; }
  static constexpr int setupFailure = 78;

  const StatePaths& paths() const { return *paths_; }
  // The arguments after the program's name.
  const QStringList& args() const { return args_; }

  void out(const QString& text) const;
  void err(const QString& text) const;

 private:
  QString tool_;
  QStringList args_;
  std::unique_ptr<StatePaths> paths_;
  std::unique_ptr<StateLock> lock_;
  bool quiet_ = false;
};

}  // namespace trevlin::hostsim
