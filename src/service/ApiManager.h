#pragma once

// The request core.
class ApiManager {
 public:
  static ApiManager& shared();
  // Starts the network reachability monitor.
  void setupReachability();
};
