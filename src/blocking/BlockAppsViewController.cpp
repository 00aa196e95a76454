#include "blocking/BlockAppsViewController.h"

BlockAppsViewController::BlockAppsViewController()
    : platform::ViewController(QStringLiteral("BlockAppsViewController")) {}

void BlockAppsViewController::toggleAppBlock(QAbstractButton*, bool) {}
