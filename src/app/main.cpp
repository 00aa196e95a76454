/*
 * Defines the main storyboard before the platform's application loop takes over.
 */
#include "app/MainStoryboard.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  defineMainStoryboard();
  return platform::applicationMain(argc, argv);
}
