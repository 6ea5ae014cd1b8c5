// The program entry: everything happens in run(), which ends the process itself.
#include <malloc.h>

#include "app/run.hpp"

int main() {
  // A bridge message or answer of tens of megabytes is made on one thread and freed on
  // another; with the C library's moving threshold such buffers stay in the heaps after
  // the first one. Mapped and unmapped each time they go straight back to the system.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  qv::host::run();
}
