#pragma once

#include <functional>

// The service operations.
class CommonWS {
 public:
  static CommonWS& shared();
  // The status sync; the completion runs only when the sync succeeded.
  void syncURL(std::function<void()> completion);
};
