#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>
#include <QThread>
#include <cstdio>

namespace platform {

// The first of `candidates` (paths) that loads as a plugin giving `Interface`, or nullptr after
// printing why none did, under the module's `name`. Nothing unloads it: the module stays loaded
// for the life of the process (its loader may go), and its object belongs to the application's
// thread, whichever thread loaded it.
template <class Interface>
Interface* loadModule(const QStringList& candidates, const char* name) {
  QStringList errors;
  for (const QString& path : candidates) {
    if (!QFileInfo::exists(path)) continue;
    QPluginLoader loader(path);
    QObject* instance = loader.instance();
    if (auto* module = qobject_cast<Interface*>(instance)) {
      QCoreApplication* application = QCoreApplication::instance();
      if (application && instance->thread() == QThread::currentThread())
        instance->moveToThread(application->thread());
      return module;
    }
    errors << loader.errorString();
  }
  std::fprintf(stderr, "The %s module could not be loaded: %s\n", name,
               qPrintable(errors.isEmpty() ? QStringLiteral("not found") : errors.join(u"; ")));
  return nullptr;
}

}  // namespace platform
