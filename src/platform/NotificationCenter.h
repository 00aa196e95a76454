#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace platform {

// A notification: a name and one object, its payload (a Bool as a number, a text, or the
// sending object as a QObject*).
struct Notification {
  QString name;
  QVariant object;

  QObject* objectAsQObject() const { return object.value<QObject*>(); }
};

inline QVariant notificationObject(QObject* sender) { return QVariant::fromValue(sender); }

// Delivers posted notifications synchronously, on the posting thread, to every observer
// registered for the name (and, when the observer gave one, for that sending object only).
// A registration lasts as long as its observer object.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  void addObserver(QObject* observer, const QString& name, const QObject* object, Handler handler);
  void addObserver(QObject* observer, const QString& name, Handler handler) {
    addObserver(observer, name, nullptr, std::move(handler));
  }
  void removeObserver(QObject* observer);
  void post(const QString& name, const QVariant& object = {});
  void post(const Notification& notification) { post(notification.name, notification.object); }

 private:
  struct Registration {
    QPointer<QObject> observer;
    QString name;
    const QObject* object;
    Handler handler;
  };
  std::vector<Registration> registrations_;
};

}  // namespace platform
