#pragma once

#include <QString>

// The service's endpoints, one case per call, each with its fixed path under the service's
// base address. A path may carry its own query ("getblockwebsitebyuser?page=1"); it is sent
// unchanged.
class WebService {
 public:
  enum Case {
    signup,
    login,
    forgot,
    updateProfile,
    setupPin,
    checkPin,
    retrievePin,
    updatePin,
    removepin,
    getBlockWebsiteByUser,
    blockWebsite,
    unblockWebsite,
    syncURL,
    logout,
  };

  constexpr WebService(Case endpoint) : case_(endpoint) {}  // NOLINT: a case is an endpoint
  constexpr operator Case() const { return case_; }         // NOLINT: switch over the cases

  QString path() const;
  // The service's base address ("apiBaseURL") followed by the path.
  QString url() const;

 private:
  Case case_;
};
