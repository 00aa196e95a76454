/*
 * Keeps a process-wide map of named definitions and makes storyboards that call the factories in
 * them. A name must be defined before it is looked up; an unknown name, an unknown scene or an
 * unset factory gives null.
 */
#include "platform/Storyboard.h"

#include "platform/Application.h"

namespace platform {

namespace {
std::map<QString, Storyboard::Definition>& definitions() {
  static std::map<QString, Storyboard::Definition> all;
  return all;
}
}  // namespace

void Storyboard::define(const QString& name, Definition definition) {
  definitions()[name] = std::move(definition);
}

std::shared_ptr<Storyboard> Storyboard::named(const QString& name) {
  auto it = definitions().find(name);
  if (it == definitions().end()) return nullptr;
  // Points into the map: std::map never moves its entries, and defining the name again replaces
  // the definition in place.
  return std::make_shared<Storyboard>(name, &it->second);
}

std::shared_ptr<ApplicationDelegate> Storyboard::makeApplicationDelegate() const {
  return definition_->applicationDelegate ? definition_->applicationDelegate() : nullptr;
}

ControllerPtr Storyboard::instantiateInitialController() const {
  return definition_->initialController ? definition_->initialController() : nullptr;
}

ControllerPtr Storyboard::instantiateController(const QString& identifier) const {
  auto it = definition_->scenes.find(identifier);
  if (it == definition_->scenes.end() || !it->second) return nullptr;
  return it->second();
}

}  // namespace platform
