#pragma once

#include <QPushButton>

// The visibility button of a VexSecureTextField: borderless, without an image of its own, with a
// tooltip in the system's language and the pointing-hand cursor while the mouse is over it. It
// takes the focus from the keyboard only, so a click leaves the focus where it was. The window
// that places it sets its title or icon, makes it checkable and connects it to
// VexSecureTextField::visibilityChanged.
class VexPasswordButton : public QPushButton {
  Q_OBJECT

 public:
  explicit VexPasswordButton(QWidget* parent = nullptr);
};
