// Owners of Windows handles: one template that closes its handle exactly once, on every path,
// and a traits type per kind of handle that says how it is closed and which values mean none.
#pragma once

#include <windows.h>

#include <utility>

namespace quil::win {

// `Traits` gives the handle type `Handle` and three functions: `closeHandle(handle)` (a failure
// is ignored), `isHandleValid(handle)` and `nullHandle()`, the value an empty owner holds.
template <typename Traits>
class GenericScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  GenericScopedHandle() = default;
  explicit GenericScopedHandle(Handle handle) : handle_(handle) {}
  ~GenericScopedHandle() { reset(); }
  GenericScopedHandle(GenericScopedHandle&& other) noexcept : handle_(other.release()) {}
  GenericScopedHandle& operator=(GenericScopedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  GenericScopedHandle(const GenericScopedHandle&) = delete;
  GenericScopedHandle& operator=(const GenericScopedHandle&) = delete;

  Handle get() const { return handle_; }
  bool valid() const { return Traits::isHandleValid(handle_); }
  explicit operator bool() const { return valid(); }
  // Gives up ownership without closing.
  Handle release() { return std::exchange(handle_, Traits::nullHandle()); }
  // Closes the current handle (ignoring a failure) and takes the new one.
  void reset(Handle handle = Traits::nullHandle()) {
    if (valid()) Traits::closeHandle(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::nullHandle();
};

// The handles of the Windows functions that return null or INVALID_HANDLE_VALUE for none
// (either one means none to the owner).
struct NullOrInvalidHandleTraits {
  using Handle = HANDLE;
  static bool isHandleValid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static HANDLE nullHandle() { return INVALID_HANDLE_VALUE; }
};

// A kernel handle (file, process, thread, token, event, mutex, ...), closed with CloseHandle.
struct KernelHandleTraits : NullOrInvalidHandleTraits {
  static void closeHandle(HANDLE handle) { ::CloseHandle(handle); }
};

// A search handle of FindFirstFileW or FindFirstFileExW, closed with FindClose.
struct FindHandleTraits : NullOrInvalidHandleTraits {
  static void closeHandle(HANDLE handle) { ::FindClose(handle); }
};

using ScopedHandle = GenericScopedHandle<KernelHandleTraits>;
using ScopedFindHandle = GenericScopedHandle<FindHandleTraits>;

}  // namespace quil::win
