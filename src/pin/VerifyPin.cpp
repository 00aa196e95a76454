#include "pin/VerifyPin.h"

#include "blocking/BlackListWebsitesViewController.h"
#include "blocking/BlockAppsViewController.h"

VerifyPin::VerifyPin(const QString& windowNibName) : platform::WindowController(windowNibName) {}

VerifyPin::~VerifyPin() = default;
