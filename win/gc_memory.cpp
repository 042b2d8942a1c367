#include "win/gc_memory.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "gc.h"

namespace quil::win {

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

// The collector's roots are the program's own data: each writable section of its image except
// the resources. The resources (the payload among them) hold no pointers, yet the linker marks
// their section writable, so that the collector would scan all of it at every collection. The
// data of the system's libraries (12 MB under Wine) is not scanned either: every object made
// with `new` is uncollectable, so memory the system owns never holds the only reference to one.
void registerOwnData() {
  const auto* base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleW(nullptr));
  if (base == nullptr) return;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const DWORD resources =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (!(section->Characteristics & IMAGE_SCN_MEM_WRITE)) continue;
    const DWORD size = section->Misc.VirtualSize;
    if (size == 0) continue;
    if (resources >= section->VirtualAddress && resources < section->VirtualAddress + size)
      continue;
    auto* start = const_cast<std::uint8_t*>(base + section->VirtualAddress);
    GC_add_roots(start, start + size);
  }
}

// The first allocation of the process (static construction, on the main thread) starts the
// collector, also in programs whose entry point does not call startMemoryManager.
void startOnce() {
  if (gStarted) return;
  gStarted = true;
  // The roots are registered by hand (below), not found among the loaded modules; the
  // collection the collector makes while it starts would come before that.
  GC_set_no_dls(1);
  GC_set_dont_precollect(1);
  GC_INIT();
  registerOwnData();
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

}  // namespace quil::win

void* operator new(std::size_t size) {
  if (void* p = quil::win::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = quil::win::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return quil::win::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return quil::win::allocate(size);
}
void operator delete(void* p) noexcept { GC_FREE(p); }
void operator delete[](void* p) noexcept { GC_FREE(p); }
void operator delete(void* p, std::size_t) noexcept { GC_FREE(p); }
void operator delete[](void* p, std::size_t) noexcept { GC_FREE(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { GC_FREE(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { GC_FREE(p); }
