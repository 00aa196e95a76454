// Shows one window and a tray icon, prints "shown" once they are up; runs until SIGTERM. With
// "--text" the window also shows one line of text, so the fonts and text shaping are loaded.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  QWidget window;
  window.resize(795, 594);
  window.setWindowTitle("Minimal");
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* label = new QLabel("Minimal window with one line of text", &window);
    label->move(20, 20);
  }
  window.show();
  QPixmap image(18, 18);
  image.fill(Qt::transparent);
  QPainter(&image).fillRect(4, 4, 10, 10, Qt::black);
  QSystemTrayIcon tray{QIcon(image)};
  tray.show();
  QTimer::singleShot(0, [] {
    std::puts("shown");
    std::fflush(stdout);
  });
  return app.exec();
}
