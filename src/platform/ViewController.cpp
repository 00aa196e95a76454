/*
 * Builds a controller's view on demand and passes appear and disappear notices down the tree of
 * children. A parent owns its children through shared pointers, and each child holds a plain
 * pointer back that is cleared on removal or when the parent is destroyed. notifyAppear() loads
 * the view first, so viewDidLoad() precedes the appear hooks.
 */
#include "platform/ViewController.h"

#include "platform/Window.h"

#include <QCoreApplication>
#include <algorithm>

namespace platform {

ViewController::ViewController(QString nibName) : nibName_(std::move(nibName)) {}

ViewController::~ViewController() {
  for (auto& child : children_) child->parent_ = nullptr;
  // The view may be handling one of its own events: it goes on the next turn.
  if (view_ && QCoreApplication::instance()) {
    view_->hide();
    view_->setParent(nullptr);
    view_->deleteLater();
  }
}

QWidget* ViewController::view() {
  // While loadView() runs, a nested call returns null instead of starting the load again.
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    if (!view_) setView(new QWidget);
    loading_ = false;
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() { setView(new QWidget); }

void ViewController::setView(QWidget* view) {
  if (view_ == view) return;
  delete view_.data();
  view_ = view;
}

Window* ViewController::window() const {
  if (!view_) return nullptr;
  return qobject_cast<Window*>(view_->window());
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  if (!child || child.get() == this) return;
  // A child has one parent at a time; leaving the old one also sends the disappear notice if it
  // was showing.
  if (child->parent_) child->parent_->removeChildViewController(child.get());
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void ViewController::removeChildViewController(ViewController* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  auto keep = *it;  // the child may be released by the erase below
  keep->parent_ = nullptr;
  children_.erase(it);
  if (keep->appeared_) keep->notifyDisappear();
}

void ViewController::notifyAppear() {
  if (appeared_) return;
  view();
  viewWillAppear();
  appeared_ = true;
  viewDidAppear();
  // Iterates over a copy, since a hook may add or remove children.
  auto children = children_;
  for (auto& child : children) child->notifyAppear();
}

void ViewController::notifyDisappear() {
  if (!appeared_) return;
  auto children = children_;
  for (auto& child : children) child->notifyDisappear();
  appeared_ = false;
  viewDidDisappear();
}

}  // namespace platform
