/*
 * Pins the C library allocator's mapping threshold at start-up.
 */
#include "app/allocator.hpp"

#include <malloc.h>

namespace qv::app {

void tune_allocator() {
  // 128 << 10 is 131072 bytes (128 KiB); setting it explicitly stops glibc from moving it.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
}

}  // namespace qv::app
