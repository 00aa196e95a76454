#pragma once

#include "platform/ViewController.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QScreen;

namespace platform {

// A top-level window. Its content is a view controller; it can carry sheets (window-modal
// child windows shown one at a time, later ones waiting until the attached one ends).
class Window : public QWidget {
  Q_OBJECT

 public:
  enum class TitleVisibility { visible, hidden };
  using SheetCompletion = std::function<void(int returnCode)>;

  explicit Window(QWidget* parent = nullptr);
  ~Window() override;

  void setContentViewController(ViewControllerPtr controller);
  const ViewControllerPtr& contentViewController() const { return content_; }

  QString title() const { return windowTitle(); }
  void setTitle(const QString& title) { setWindowTitle(title); }
  TitleVisibility titleVisibility() const { return titleVisibility_; }
  void setTitleVisibility(TitleVisibility visibility) { titleVisibility_ = visibility; }
  bool titlebarAppearsTransparent() const { return transparentTitlebar_; }
  void setTitlebarAppearsTransparent(bool transparent) { transparentTitlebar_ = transparent; }
  bool isMovable() const { return movable_; }
  void setMovable(bool movable) { movable_ = movable; }

  // Fixes the content size: minimum and maximum both set to it (within the screen, once shown).
  void setFixedContentSize(const QSize& size);

  void makeKeyAndOrderFront();
  void orderFront();
  void orderFrontRegardless();
  void orderOut();

  virtual bool canBecomeKeyWindow() const { return true; }
  virtual bool canBecomeMainWindow() const { return sheetParent_ == nullptr; }

  // Sheets.
  void beginSheet(Window* sheet, SheetCompletion completion = {});
  void endSheet(Window* sheet, int returnCode = 0);
  Window* attachedSheet() const;
  QList<Window*> sheets() const;
  Window* sheetParent() const { return sheetParent_; }
  bool isSheet() const { return sheetParent_ != nullptr; }

  // The window deletes itself once it is closed or its sheet ends (its owner is gone).
  void releaseWhenClosed() { releasedWhenClosed_ = true; }

  // What the close button of the window's frame does, when set (a sheet's Cancel): the window
  // stays until the action takes it away. Closes asked for by code are not affected.
  std::function<void()> closeButtonAction;

 signals:
  void willClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct PendingSheet {
    QPointer<Window> window;
    SheetCompletion completion;
  };
  void presentSheet(Window* sheet);
  void fitOnScreen(QScreen* screen, bool place);
  void presentNextSheet();
  void detachContentView();

  ViewControllerPtr content_;
  TitleVisibility titleVisibility_ = TitleVisibility::visible;
  bool transparentTitlebar_ = false;
  bool movable_ = true;
  QPointer<Window> sheetParent_;
  bool releasedWhenClosed_ = false;
  QList<PendingSheet> sheets_;
  QMargins fittedFrame_;  // the window's frame when it was last fitted on its screen
  bool awaitingPlacement_ = false;
  bool fitting_ = false;
};

}  // namespace platform
