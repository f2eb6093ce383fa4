// Early returns, and the general scope guards that make them safe.

#pragma once

#include <truv.h>

#include <utility>

// Returns from the enclosing function with any result other than SUCCESS.
#define TRY(...)                                                            \
  do {                                                                      \
    if (const int tried_ = (__VA_ARGS__); tried_ != SUCCESS) return tried_; \
  } while (false)

namespace truv {

// As a [[no_unique_address]] member, keeps a guard from being copied.
struct NoCopy {
  NoCopy() = default;
  NoCopy(const NoCopy&) = delete;
  NoCopy& operator=(const NoCopy&) = delete;
};

// Gives a variable, usually a global, another value until the end of the scope.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, value)) {}
  ~ScopedValue() { variable_ = saved_; }

  const T& saved() const { return saved_; }

 private:
  T& variable_;
  T saved_;
  [[no_unique_address]] NoCopy no_copy_;
};

// Runs an action at the end of the scope, for the resource that has no guard of its own.
template <class Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(action) {}
  ~ScopeExit() { action_(); }

 private:
  Action action_;
  [[no_unique_address]] NoCopy no_copy_;
};

}  // namespace truv
