#include "app/gc_memory.h"

#include <cstdlib>
#include <new>

#include "gc.h"

namespace quil {

namespace {
thread_local bool tThreadKnown = false;

// A thread that allocates before it registered itself (a thread the system or a library made)
// is registered here, so that a collection it triggers sees its stack.
void ensureThreadRegistered() {
  if (tThreadKnown) return;
  tThreadKnown = true;
  if (!GC_is_init_called()) GC_INIT();
  if (GC_thread_is_registered()) return;
  GC_stack_base base;
  if (GC_get_stack_base(&base) == GC_SUCCESS) GC_register_my_thread(&base);
}

void* allocate(std::size_t size) {
  ensureThreadRegistered();
  void* p = GC_MALLOC_UNCOLLECTABLE(size == 0 ? 1 : size);
  return p;
}
}  // namespace

void startMemoryManager() {
  GC_INIT();
  GC_allow_register_threads();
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
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return quil::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return quil::allocate(size);
}
void operator delete(void* p) noexcept { GC_FREE(p); }
void operator delete[](void* p) noexcept { GC_FREE(p); }
void operator delete(void* p, std::size_t) noexcept { GC_FREE(p); }
void operator delete[](void* p, std::size_t) noexcept { GC_FREE(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { GC_FREE(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { GC_FREE(p); }
