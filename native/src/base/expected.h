// A value or an error, for results that cross module edges without exceptions.
#pragma once

#include <utility>
#include <variant>

namespace tidewisp {

// Holds either a result or an error in one return value, which the caller tests before reading. A
// function returns a plain T for success or wraps the error in Unexpected, whose deduction guide
// spares naming the error type.
template <class E> struct Unexpected { E error; };
template <class E> Unexpected(E) -> Unexpected<E>;

template <class T, class E> class Expected {
public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    // Selecting the alternative by index keeps success and failure distinct even when T and E are
    // the same type.
    Expected(Unexpected<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Calling this on a success throws std::bad_variant_access, as value() does on a failure.
    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

// Success without a value, for steps that only do or fail.
template <class E> class Expected<void, E> {
public:
    Expected() = default;
    Expected(Unexpected<E> failure) : error_(std::move(failure.error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }

    const E& error() const { return error_; }

private:
    // Value-initialized on success, so E must be default-constructible here.
    E error_{};
    bool failed_ = false;
};

} // namespace tidewisp
