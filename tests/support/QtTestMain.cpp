#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

// Whether the program is only asked for its tests' names, as the build does to hand them to
// ctest: that needs no application, whose start would look for a desktop session the build
// does not have.
bool onlyListsTests(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::optional<QApplication> app;
  if (!onlyListsTests(argc, argv)) app.emplace(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
