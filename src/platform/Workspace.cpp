#include "platform/Workspace.h"

namespace platform {

Workspace::Workspace() = default;
Workspace::~Workspace() = default;

}  // namespace platform
