#include "service/CommonWS.h"

CommonWS& CommonWS::shared() {
  static CommonWS operations;
  return operations;
}

void CommonWS::syncURL(std::function<void()>) {
  // The service client is not connected yet: the sync never succeeds.
}
