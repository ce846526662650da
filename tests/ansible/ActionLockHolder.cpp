// Holds the platform's action lock through the stand-in service, as another program
// would, until its standard input closes: action_lock_holder ID
// It says "held" once granted, so that the test waits for the lock, not for time.
#include <unistd.h>

#include <cstdio>

#include "qx/util/String.h"
#include "simulations/syslatch/SysLatch.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: action_lock_holder ID\n");
    return 2;
  }
  const qx::util::String id(argv[1]);
  qx::util::WString holder;
  const std::int32_t granted = ObtainActionLock(id, qx::util::String(""), holder);
  if (granted != 0) {
    std::fprintf(stderr, "action_lock_holder: the lock was not granted: %d\n", granted);
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  RemoveActionLock(id);
  return 0;
}
