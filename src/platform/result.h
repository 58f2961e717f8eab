#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace pindle {

// The outcome of an operation that can fail: either a value or an error, never
// both. Work done off the main thread hands one of these to its completion
// callback, so callers see failures as values rather than exceptions.
//
//     store.count(this, [](Result<qint64, StoreError> result) {
//         if (!result) { show(result.error()); return; }
//         use(*result);
//     });
//
// Result<void, E> carries only the error, for operations that return nothing.
template <typename T, typename E>
class Result
{
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool hasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    // Only when hasValue().
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }

    // Only when !hasValue().
    const E& error() const { return std::get<1>(state_); }

    bool operator==(const Result&) const = default;

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> index, V&& value) : state_(index, std::forward<V>(value))
    {
    }

    std::variant<T, E> state_;
};

template <typename E>
class Result<void, E>
{
public:
    Result() = default;
    static Result failure(E error)
    {
        Result result;
        result.error_ = std::move(error);
        return result;
    }

    bool hasValue() const { return !error_.has_value(); }
    explicit operator bool() const { return hasValue(); }

    // Only when !hasValue().
    const E& error() const { return *error_; }

    bool operator==(const Result&) const = default;

private:
    std::optional<E> error_;
};

} // namespace pindle
