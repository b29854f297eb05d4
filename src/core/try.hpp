#pragma once
// Unwrapping a std::expected at the call site: `auto value = QN_TRY(step());` hands the value
// on, or returns the step's error from the enclosing function at once. It keeps a flow that
// fails at every step as flat as the list of its steps.
//
// A GNU statement expression (g++ and clang both have it; `__extension__` keeps -Wpedantic
// quiet). The enclosing function must return a std::expected whose error type the step's
// error converts to.
#include <expected>
#include <utility>

#define QN_TRY(...)                                                          \
  __extension__({                                                            \
    auto&& qn_try_result_ = (__VA_ARGS__);                                   \
    if (!qn_try_result_) return std::unexpected(std::move(qn_try_result_).error()); \
    std::move(qn_try_result_).value();                                       \
  })
