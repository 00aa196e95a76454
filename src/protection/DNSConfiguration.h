#pragma once

#include <functional>

// The filtering DNS engine.
class DNSConfiguration {
 public:
  static DNSConfiguration& shared();

  // Puts the filter address on the network services, reads them back and calls the completion
  // with whether the filter is in place, before returning.
  void turnProtectionOn(const std::function<void(bool)>& completion);
};
