#include "app/gc_memory.h"

#include <cstdlib>
#include <new>

#include "gc.h"

namespace quil {

namespace {
// Undoes a registration made below when the thread ends, so that the collector never waits for
// a thread that is gone.
struct ThreadRegistration {
  bool registered = false;
  ~ThreadRegistration() {
    if (registered) GC_unregister_my_thread();
  }
};
thread_local bool tThreadKnown = false;
thread_local ThreadRegistration tRegistration;
bool gStarted = false;

// The first allocation of the process (static construction, on the main thread) starts the
// collector, also in programs whose entry point does not call startMemoryManager.
void startOnce() {
  if (gStarted) return;
  gStarted = true;
  GC_INIT();
  GC_allow_register_threads();
}

// A thread that allocates before it registered itself (a thread the system or a library made)
// is registered here, so that a collection it triggers sees its stack.
void ensureThreadRegistered() {
  if (tThreadKnown) return;
  tThreadKnown = true;
  startOnce();
  if (GC_thread_is_registered()) return;
  GC_stack_base base;
  if (GC_get_stack_base(&base) == GC_SUCCESS && GC_register_my_thread(&base) == GC_SUCCESS) {
    tRegistration.registered = true;
  }
}

void* allocate(std::size_t size) {
  ensureThreadRegistered();
  void* p = GC_MALLOC_UNCOLLECTABLE(size == 0 ? 1 : size);
  return p;
}
}  // namespace

void startMemoryManager() {
  startOnce();
  tThreadKnown = true;
}

}  // namespace quil

void* operator new(std::size_t size) {
  if (void* p = quil::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = quil::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return quil::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return quil::allocate(size);
}
void operator delete(void* p) noexcept { GC_FREE(p); }
void operator delete[](void* p) noexcept { GC_FREE(p); }
void operator delete(void* p, std::size_t) noexcept { GC_FREE(p); }
void operator delete[](void* p, std::size_t) noexcept { GC_FREE(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { GC_FREE(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { GC_FREE(p); }
