#include "app/SidebarViewController.h"

#include <QVBoxLayout>

SidebarViewController::SidebarViewController() = default;

void SidebarViewController::loadView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("sidebar"));
  view->setMinimumWidth(200);
  view->setMaximumWidth(200);
  new QVBoxLayout(view);
  setView(view);
}
