#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

// A width or height constraint on one view: setting its constant fixes that size of the view.
class LayoutConstraint : public QObject {
  Q_OBJECT

 public:
  enum class Attribute { width, height };

  LayoutConstraint(QWidget* item, Attribute attribute, qreal constant, QObject* parent = nullptr)
      : QObject(parent), item_(item), attribute_(attribute) {
    setConstant(constant);
  }

  qreal constant() const { return constant_; }
  void setConstant(qreal constant) {
    constant_ = constant;
    if (!item_) return;
    const int points = qRound(constant);
    // Fixing a size that is fixed already would lay the window out again for nothing.
    if (attribute_ == Attribute::width) {
      if (item_->minimumWidth() != points || item_->maximumWidth() != points)
        item_->setFixedWidth(points);
    } else if (item_->minimumHeight() != points || item_->maximumHeight() != points) {
      item_->setFixedHeight(points);
    }
  }

  QWidget* item() const { return item_; }
  Attribute attribute() const { return attribute_; }

 private:
  QPointer<QWidget> item_;
  Attribute attribute_;
  qreal constant_ = 0;
};

}  // namespace platform
