// Loaded with LD_PRELOAD into a program under test: the first thread the program creates runs
// to its end before pthread_create returns to the creator. This forces the one interleaving in
// which that thread does all of its work before its creator goes on.

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

struct FirstStart {
  void* (*routine)(void*) = nullptr;
  void* argument = nullptr;
  int ended[2] = {-1, -1};  // a pipe: the thread writes one byte when its routine has returned
};

FirstStart first;
std::atomic<bool> taken{false};

void* runFirst(void*) {
  void* result = first.routine(first.argument);
  const char byte = 1;
  while (::write(first.ended[1], &byte, 1) < 0 && errno == EINTR) {
  }
  return result;
}

// The programs that the program under test starts (the keychain's helper) do not load this
// library: in them the first thread may be one that never ends, such as glib's main loop, and
// they would wait for it for ever and outlive the test.
__attribute__((constructor)) void keepToTheProgramUnderTest() { ::unsetenv("LD_PRELOAD"); }

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
  static const auto next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  if (taken.exchange(true) || ::pipe(first.ended) != 0)
    return next(thread, attributes, routine, argument);
  first.routine = routine;
  first.argument = argument;
  const int created = next(thread, attributes, runFirst, nullptr);
  if (created == 0) {
    char byte = 0;
    while (::read(first.ended[0], &byte, 1) < 0 && errno == EINTR) {
    }
  }
  return created;
}
