#pragma once

#include <QtGlobal>
#include <optional>

namespace platform::RoutingTable {

// The reachability flags of this machine's IPv4 routing table, read from the kernel over
// rtnetlink: Reachable while a default route leads through an interface that is up and running
// (and is not the loopback); no flags otherwise. Nothing, with errno set, when the table cannot
// be read.
std::optional<quint32> reachabilityFlags();

}  // namespace platform::RoutingTable
