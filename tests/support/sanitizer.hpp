// Whether this test is built with AddressSanitizer, whose shadow memory needs far more
// address space than any limit a test sets, and whose allocator ends the process when
// memory runs out instead of throwing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_SANITIZER 1
#endif
#endif
