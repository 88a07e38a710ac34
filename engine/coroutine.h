// The C++20 coroutine library, wherever the toolchain keeps it. Routine code
// includes this instead of <coroutine> and writes std:: either way: the web
// toolchain's library ships only <experimental/coroutine>, whose names are brought
// into std here.
#pragma once
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
// Its compiler warns at every coroutine that the experimental names are going away;
// they are the only ones this library has. Left on for the rest of the file, since
// the warning fires where each coroutine is written.
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
