// Bytes handed to GLib without a copy: a GBytes that owns the container holding them.
#pragma once

#include <glib.h>

#include <utility>

namespace qv::gtk {

// A string or byte vector, moved into a GBytes that frees it with the last reference.
template <class Owner>
GBytes* owned_bytes(Owner body) {
  auto* owner = new Owner(std::move(body));
  return g_bytes_new_with_free_func(owner->data(), owner->size(), [](gpointer p) { delete static_cast<Owner*>(p); },
                                    owner);
}

}  // namespace qv::gtk
