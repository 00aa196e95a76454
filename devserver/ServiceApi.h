#pragma once

#include "DevServer.h"
#include "ServiceState.h"

namespace devserver {

// The messages that clients compare as they stand.
inline const QString kWrongPinMessage = QStringLiteral("Please enter a valid otp.");
inline const QString kPinBlockedMessage = QStringLiteral("Your pin has been bloked.");

// Answers one request under "/api/v3/" from the service's state. `apiBase` is the address of
// "/api/v3/" on this server, for the paging links of the block list.
DevServer::Reply handleServiceRequest(ServiceState& state, const DevServer::Config& config,
                                      const QString& apiBase, const DevServer::Request& request);

}  // namespace devserver
