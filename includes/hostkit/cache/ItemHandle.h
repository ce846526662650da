// The counted holder that owns an item, and the smart reference to one.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "includes/hostkit/cache/Item.h"
#include "includes/hostkit/cache/SharedPtrHelper.h"

namespace hostkit {

using ItemHandle = SharedPtrHelper<Item>;

// Owns one reference to an item handle. Raw handles become holders only through
// Adopt (takes a reference the caller owns) or Share (adds one); copying adds one.
class ItemHandlePtr {
 public:
  ItemHandlePtr() = default;
  ItemHandlePtr(std::nullptr_t) {}
  ~ItemHandlePtr() { reset(); }

  static ItemHandlePtr Adopt(ItemHandle* handle) noexcept {
    ItemHandlePtr p;
    p.handle_ = handle;
    return p;
  }
  static ItemHandlePtr Share(ItemHandle* handle) noexcept {
    if (handle != nullptr) handle->AddRef();
    return Adopt(handle);
  }
  // A new handle owning `item`.
  static ItemHandlePtr Make(std::unique_ptr<Item> item) { return Adopt(ItemHandle::Create(std::move(item))); }

  ItemHandlePtr(const ItemHandlePtr& other) noexcept : handle_(other.handle_) {
    if (handle_ != nullptr) handle_->AddRef();
  }
  ItemHandlePtr(ItemHandlePtr&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ItemHandlePtr& operator=(ItemHandlePtr other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }

  ItemHandle* get() const noexcept { return handle_; }
  Item* item() const noexcept { return handle_ != nullptr ? handle_->Get() : nullptr; }
  Item* operator->() const noexcept { return item(); }
  explicit operator bool() const noexcept { return handle_ != nullptr; }

  [[nodiscard]] ItemHandle* detach() noexcept { return std::exchange(handle_, nullptr); }
  void reset() noexcept {
    if (ItemHandle* h = std::exchange(handle_, nullptr)) h->Release();
  }

 private:
  ItemHandle* handle_ = nullptr;
};

}  // namespace hostkit
