// Memory blocks: all of the library's memory comes from here.

#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <type_traits>

#include "kernel/guards.h"
#include "kernel/sizes.h"

namespace truv {

// Each gives NULL for a negative size, one above kMaxBytes, or when memory is short.
void* AllocMemory(int64_t size);
void* AllocMemoryEx(int64_t size, bool zeroed);
void* ReallocMemory(void* block, int64_t size);  // a failure leaves the block as it was
void FreeMemory(void* block);                    // NULL is accepted

// Owns an array of plain values.
template <class T = uint8_t>
class Buffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  ~Buffer() { FreeMemory(data_); }

  // Replaces the contents with `count` zeroed elements.
  [[nodiscard]] int Allocate(int64_t count) {
    FreeMemory(Release());
    return Adopt(AllocMemoryEx(Bytes(count), true), count);
  }

  // Keeps the contents; added elements are undefined.
  [[nodiscard]] int Resize(int64_t count) {
    return data_ ? Adopt(ReallocMemory(data_, Bytes(count)), count) : Allocate(count);
  }

  // Hands the block over to the caller.
  T* Release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

  T* data() const { return data_; }
  size_t size() const { return size_; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  T& operator[](size_t i) const { return data_[i]; }

 private:
  static int64_t Bytes(int64_t count) {
    return count < 0 || count > kMaxBytes ? -1 : count * int64_t{sizeof(T)};
  }

  int Adopt(void* block, int64_t count) {
    if (!block) return ERR_NO_MEMORY;
    data_ = static_cast<T*>(block);
    size_ = static_cast<size_t>(count);
    return SUCCESS;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  [[no_unique_address]] NoCopy no_copy_;
};

// A record that outlives the call that makes it, or is too large for the stack of a Win32s program.
template <class T>
T* NewRecord() {
  void* block = AllocMemory(sizeof(T));
  return block ? new (block) T() : nullptr;
}

template <class T>
void DeleteRecord(T* record) {
  if (record) record->~T();
  FreeMemory(record);
}

// Owns such a record.
template <class T>
class Record {
 public:
  ~Record() { DeleteRecord(record_); }

  [[nodiscard]] int Allocate() {
    DeleteRecord(std::exchange(record_, NewRecord<T>()));
    return record_ ? SUCCESS : ERR_NO_MEMORY;
  }
  T* Release() { return std::exchange(record_, nullptr); }

  explicit operator bool() const { return record_ != nullptr; }
  T& operator*() const { return *record_; }
  T* operator->() const { return record_; }

 private:
  T* record_ = nullptr;
  [[no_unique_address]] NoCopy no_copy_;
};

}  // namespace truv
