#pragma once
// Reference counting for every object handed to the browser engine stand-in.
// Interfaces derive virtually from CefBaseRefCounted, so an object that implements several
// of them still has one count. The count is atomic: references may move between threads.

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

class CefBaseRefCounted {
 public:
  CefBaseRefCounted(const CefBaseRefCounted&) = delete;
  CefBaseRefCounted& operator=(const CefBaseRefCounted&) = delete;

  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }

  // Drops one reference; destroys the object and answers true when it was the last.
  bool Release() const {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete this;
      return true;
    }
    return false;
  }

  // The current number of references (a snapshot when other threads hold some).
  int GetRefCt() const { return count_.load(std::memory_order_acquire); }

 protected:
  CefBaseRefCounted() = default;
  virtual ~CefBaseRefCounted() = default;

 private:
  mutable std::atomic<int> count_{0};
};

// Owning smart pointer over a CefBaseRefCounted object: each copy holds one reference.
template <typename T>
class CefRefPtr {
 public:
  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  CefRefPtr(T* p) : ptr_(p) {
    if (ptr_) ptr_->AddRef();
  }
  CefRefPtr(const CefRefPtr& other) : CefRefPtr(other.ptr_) {}
  CefRefPtr(CefRefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  template <typename U>
  CefRefPtr(const CefRefPtr<U>& other) : CefRefPtr(other.get()) {}
  template <typename U>
  CefRefPtr(CefRefPtr<U>&& other) noexcept : ptr_(other.release()) {}
  ~CefRefPtr() {
    if (ptr_) ptr_->Release();
  }

  CefRefPtr& operator=(CefRefPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // Hands the reference to the caller without releasing it.
  T* release() { return std::exchange(ptr_, nullptr); }

 private:
  T* ptr_ = nullptr;
};

template <typename T, typename U>
bool operator==(const CefRefPtr<T>& a, const CefRefPtr<U>& b) {
  return a.get() == b.get();
}
template <typename T, typename U>
bool operator!=(const CefRefPtr<T>& a, const CefRefPtr<U>& b) {
  return a.get() != b.get();
}
template <typename T>
bool operator==(const CefRefPtr<T>& a, std::nullptr_t) {
  return a.get() == nullptr;
}
template <typename T>
bool operator!=(const CefRefPtr<T>& a, std::nullptr_t) {
  return a.get() != nullptr;
}
// Orders by object identity, so references can key ordered sets and maps.
template <typename T>
bool operator<(const CefRefPtr<T>& a, const CefRefPtr<T>& b) {
  return std::less<T*>()(a.get(), b.get());
}
