// The program entry: everything happens in run(), which ends the process itself.
#include "app/run.hpp"

int main() { qv::host::run(); }
