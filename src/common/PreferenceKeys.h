#pragma once

#include <QString>
#include <QStringList>

// The keys of the application's preferences, spelled as they are stored.
namespace PreferenceKey {
inline const QString currentLanguage = QStringLiteral("CurrentLanguage");
inline const QString isLogin = QStringLiteral("isLogin");
inline const QString isLoggedOut = QStringLiteral("isLoggedOut");
inline const QString isPinSeted = QStringLiteral("isPinSeted");
inline const QString isPinEnable = QStringLiteral("isPinEnable");
inline const QString dnsLastStatus = QStringLiteral("dnsLastStatus");
// The DNS servers each network service held before the filter first went onto it: a dictionary
// from the service name to its list of server addresses (an empty list: it held none).
inline const QString dnsServersBeforeFilter = QStringLiteral("dnsServersBeforeFilter");
inline const QString blockedAppDetails = QStringLiteral("blockedAppDetails");
// The bundle identifiers of the blocked applications, as the application list knew them when
// each was blocked (or, for one blocked by name only, when the list first showed it): a list of
// texts beside the names, so that a blocked application under another name is blocked too.
inline const QString blockedAppIdentifiers = QStringLiteral("blockedAppIdentifiers");
inline const QString attemp = QStringLiteral("attemp");
inline const QString userID = QStringLiteral("user_id");
inline const QString userEmail = QStringLiteral("user_email");
inline const QString userName = QStringLiteral("user_name");
inline const QString userDevice = QStringLiteral("user_device");

// What belongs to this Mac rather than to the account: kept when the service ends the session.
inline const QStringList keptWhenSessionEnds = {currentLanguage, dnsLastStatus,
                                                 dnsServersBeforeFilter, blockedAppDetails,
                                                 blockedAppIdentifiers};
}  // namespace PreferenceKey

// The names of the keychain items (the secrets).
namespace KeychainItem {
inline const QString loginToken = QStringLiteral("loginToken");
inline const QString pin = QStringLiteral("pin");
}  // namespace KeychainItem

// The names of the notifications the screens share.
namespace NotificationName {
inline const QString pinProtectionOff = QStringLiteral("pin_protection_off");
inline const QString updateChooseLanguage = QStringLiteral("UpdateChooseLanguage");
inline const QString dnsState = QStringLiteral("DNS_State");
inline const QString blockAppSwitchState = QStringLiteral("BlockAppSwitchState");
inline const QString blackListWebsiteState = QStringLiteral("BlackListWebsiteState");
inline const QString reachabilityChanged = QStringLiteral("reachabilityChanged");
}  // namespace NotificationName
