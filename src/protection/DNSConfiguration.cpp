#include "protection/DNSConfiguration.h"

DNSConfiguration& DNSConfiguration::shared() {
  static DNSConfiguration engine;
  return engine;
}

void DNSConfiguration::turnProtectionOn(const std::function<void(bool)>& completion) {
  // Switching the network services' DNS servers is not available yet.
  completion(false);
}
