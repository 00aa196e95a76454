/*
 * Builds a plain titled sheet whose Cancel button takes it down in one of two ways, depending on
 * who holds the controller.
 */
#include "account/SheetWindowController.h"

#include "app/CommmonFunction.h"
#include "platform/Window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The holder is kept by reference, so it must outlive this controller, and Cancel sees its value
// at that moment.
SheetWindowController::SheetWindowController(QString title, platform::WindowControllerPtr& holder)
    : title_(std::move(title)), holder_(holder) {}

void SheetWindowController::loadWindow() {
  auto* window = new platform::Window;
  window->setTitle(title_);
  window->resize(420, 300);
  auto* label = new QLabel(title_, window);
  label->setObjectName(QStringLiteral("lblTitle"));
  label->setAlignment(Qt::AlignCenter);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), window);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  window->layout()->addWidget(label);
  window->layout()->addWidget(cancel);
  QObject::connect(cancel, &QPushButton::clicked, this, [this] { btnCancelTapped(nullptr); });
  setWindow(window);
}

void SheetWindowController::btnCancelTapped(QObject*) {
  // Closing through the holder may release this controller, so nothing follows but the return.
  if (holder_.get() == this) {
    CommmonFunction::shared().closeSheet(holder_);
    return;
  }
  platform::Window* sheet = window();
  // A window that is nobody's sheet is just hidden.
  if (platform::Window* parent = sheet->sheetParent()) parent->endSheet(sheet);
  sheet->orderOut();
}
