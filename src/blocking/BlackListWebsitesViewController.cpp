#include "blocking/BlackListWebsitesViewController.h"

BlackListWebsitesViewController::BlackListWebsitesViewController()
    : platform::ViewController(QStringLiteral("BlackListWebsitesViewController")) {}

void BlackListWebsitesViewController::removeWebsiteRow(QAbstractButton*) {}
