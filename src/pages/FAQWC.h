#pragma once

#include "platform/WindowController.h"

// The help window: the live chat page, or the local block page after a blocked application
// was quit.
class FAQWC : public platform::WindowController {
  Q_OBJECT

 public:
  explicit FAQWC(const QString& windowNibName) : platform::WindowController(windowNibName) {}
};
