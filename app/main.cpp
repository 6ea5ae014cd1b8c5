// The program entry: everything happens in run(), which ends the process itself.
#include "app/allocator.hpp"
#include "app/run.hpp"

int main() {
  qv::app::tune_allocator();
  qv::app::run();
}
