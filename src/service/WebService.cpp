/*
 * Maps each endpoint to its fixed path and joins that to the configured base address. The literals
 * are sent as they stand, unusual spellings and the query included, so editing one changes the
 * address that is called.
 */
#include "service/WebService.h"

#include "common/Configuration.h"

QString WebService::path() const {
  switch (case_) {
    case signup:
      return QStringLiteral("signup");
    case login:
      return QStringLiteral("login");
    case forgot:
      return QStringLiteral("forgot-password");
    case updateProfile:
      return QStringLiteral("update-profile");
    case setupPin:
      return QStringLiteral("setupPin");
    case checkPin:
      return QStringLiteral("checkPin");
    case retrievePin:
      return QStringLiteral("retrievePin");
    case updatePin:
      return QStringLiteral("updatePin");
    case removepin:
      return QStringLiteral("removepin");
    case getBlockWebsiteByUser:
      return QStringLiteral("getblockwebsitebyuser?page=1");
    case blockWebsite:
      return QStringLiteral("blockwesitebyuser");
    case unblockWebsite:
      return QStringLiteral("unblockwesitebyuser");
    case syncURL:
      return QStringLiteral("sync-url");
    case logout:
      return QStringLiteral("logout");
  }
  return {};
}

// Joined without adding a slash: the paths have none in front, so apiBaseURL has to end with it.
QString WebService::url() const { return Configuration::shared().apiBaseURL + path(); }
