#include "service/ApiManager.h"

ApiManager& ApiManager::shared() {
  static ApiManager manager;
  return manager;
}

void ApiManager::setupReachability() {}
