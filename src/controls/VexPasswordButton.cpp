#include "controls/VexPasswordButton.h"

VexPasswordButton::VexPasswordButton(QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  setIcon(QIcon());
  setFocusPolicy(Qt::TabFocus);
  //: Button used to toggle whether the password is shown in the clear or obscured
  setToolTip(tr("Toggle password visibility"));
  // Qt shows a widget's cursor while the mouse is over it and the parent's once it leaves.
  setCursor(Qt::PointingHandCursor);
}
