// Runs discovery once and prints how many item names it found.
#include <cstdio>

#include "source/cControllerDeviceFactory.h"

int main() {
  nQxControllerSysApiExpert_16_2::cControllerDeviceFactory factory;
  std::printf("%zu\n", factory.DiscoverItemNames().size());
  return 0;
}
