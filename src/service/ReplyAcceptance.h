#pragma once

#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/MessageTexts.h"

#include <QString>
#include <optional>

// How the screens judge a decoded reply: an undecodable one is only logged (with
// `decodingErrorLine`), a missing record or a refusal shows "Ooops" (with the server's message
// for a refusal). True when the reply was accepted.
template <class Model>
bool acceptedReply(const std::optional<Model>& reply, bool success,
                   const QString& decodingErrorLine) {
  if (!success) {
    diagnostics::line(decodingErrorLine);
    return false;
  }
  if (!reply) {
    showAlert(ooopsText(), QString());
    return false;
  }
  if (!reply->status) {
    showAlert(ooopsText(), reply->msg);
    return false;
  }
  return true;
}
