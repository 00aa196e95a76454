#pragma once

#include "platform/Controller.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace platform {

class ApplicationDelegate;

// A storyboard: a named set of scenes, each a factory from an identifier to a new controller,
// with an initial controller and the application delegate it provides.
class Storyboard {
 public:
  using Factory = std::function<ControllerPtr()>;
  struct Definition {
    std::function<std::shared_ptr<ApplicationDelegate>()> applicationDelegate;
    Factory initialController;
    std::map<QString, Factory> scenes;
  };

  static void define(const QString& name, Definition definition);
  // The storyboard of that name, or nothing when none is defined.
  static std::shared_ptr<Storyboard> named(const QString& name);

  const QString& name() const { return name_; }
  std::shared_ptr<ApplicationDelegate> makeApplicationDelegate() const;
  ControllerPtr instantiateInitialController() const;
  // A new controller for the scene with that identifier; nothing when there is no such scene.
  ControllerPtr instantiateController(const QString& identifier) const;

  template <class T>
  std::shared_ptr<T> instantiate(const QString& identifier) const {
    return std::dynamic_pointer_cast<T>(instantiateController(identifier));
  }

  Storyboard(QString name, const Definition* definition)
      : name_(std::move(name)), definition_(definition) {}

 private:
  QString name_;
  const Definition* definition_;
};

}  // namespace platform
