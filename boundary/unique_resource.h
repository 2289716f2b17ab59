// One owner type for every kind of handle: UniqueResource<T, Close> holds one value of T and releases it
// with Close exactly once. Close is a stateless type with `void operator()(T) const`; it may also have
// `static T Invalid()` when the kind's "no handle" value is not T{} (file handles, for example).
#pragma once

#include <type_traits>
#include <utility>

template <typename Close, typename T, typename = void>
struct UniqueResourceInvalid {
  static T Value() noexcept { return T{}; }
};
template <typename Close, typename T>
struct UniqueResourceInvalid<Close, T, std::void_t<decltype(Close::Invalid())>> {
  static T Value() noexcept { return Close::Invalid(); }
};

template <typename T, typename Close>
class UniqueResource {
 public:
  UniqueResource() noexcept = default;
  explicit UniqueResource(T value) noexcept : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { reset(); }

  static T Invalid() noexcept { return UniqueResourceInvalid<Close, T>::Value(); }

  T get() const noexcept { return value_; }
  bool valid() const noexcept { return !(value_ == Invalid()); }
  explicit operator bool() const noexcept { return valid(); }

  // Gives up ownership without releasing.
  T release() noexcept { return std::exchange(value_, Invalid()); }
  // Releases what is held and takes `value`.
  void reset(T value = Invalid()) noexcept {
    T old = std::exchange(value_, value);
    if (!(old == Invalid())) Close{}(old);
  }
  // For out-parameters of creating calls: releases what is held, then hands out the slot.
  T* put() noexcept {
    reset();
    return &value_;
  }

 private:
  T value_ = Invalid();
};
