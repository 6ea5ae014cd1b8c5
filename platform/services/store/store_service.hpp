// The key-value service's construction with its internal knobs, for the tests and the
// crash helper; the program uses make_store_service from services.hpp.
#pragma once

#include <chrono>
#include <memory>

#include "platform/services/store/store.hpp"
#include "platform/shell/service.hpp"

namespace qv::services::store {

struct StoreServiceOptions {
  // A changed store is written this long after its latest change...
  std::chrono::milliseconds autosave_delay{100};
  // ...but no later than this after its first unsaved change, however busy the page.
  std::chrono::milliseconds autosave_limit{1000};
  // When a failed save is tried again, and how often.
  RetryPolicy retry;
  WriteHook write_hook;  // the crash tests' seam
};

std::unique_ptr<shell::Service> make_store_service(StoreServiceOptions options);

}  // namespace qv::services::store
