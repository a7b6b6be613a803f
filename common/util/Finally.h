#pragma once

namespace pevo {

// Runs its function on every way out of a scope.
template <typename F>
struct Finally {
    F f;
    ~Finally() { f(); }
};
template <typename F>
Finally(F) -> Finally<F>;

} // namespace pevo
