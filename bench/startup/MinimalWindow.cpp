// Shows one window and prints "shown" once it is on screen; runs until SIGTERM.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  QWidget window;
  window.resize(795, 594);
  window.setWindowTitle("Minimal");
  window.show();
  QTimer::singleShot(0, [] {
    std::puts("shown");
    std::fflush(stdout);
  });
  return app.exec();
}
