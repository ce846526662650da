// Owns one reference to a COM interface. Raw pointers become holders only through
// Adopt (takes a reference the caller already owns) or Share (adds one).
#pragma once

#include <cstddef>
#include <utility>

#include "hostapi/IUnknown.h"

template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ~ComPtr() { reset(); }

  static ComPtr Adopt(I* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  static ComPtr Share(I* p) {
    if (p != nullptr) p->AddRef();
    return Adopt(p);
  }

  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For out-parameters: releases what is held first, so nothing leaks.
  I** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  // Hands the reference to the caller (an out-parameter of a host method).
  [[nodiscard]] I* detach() { return std::exchange(p_, nullptr); }

  void reset() {
    if (I* p = std::exchange(p_, nullptr)) p->Release();
  }

  template <class J>
  HRESULT As(ComPtr<J>& out) const {
    if (p_ == nullptr) return E_POINTER;
    return p_->QueryInterface(kIidOf<J>, out.put_void());
  }

 private:
  I* p_ = nullptr;
};
