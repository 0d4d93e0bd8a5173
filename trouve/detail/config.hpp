// Not part of trouve's interface (trouve.hpp is): the language it needs and
// the macros of its declarations.
#pragma once

// The library is C++20: concepts, std::endian, std::countr_zero, ranges.
#if defined(_MSVC_LANG)
#define TROUVE_INTERNAL_LANGUAGE _MSVC_LANG
#else
#define TROUVE_INTERNAL_LANGUAGE __cplusplus
#endif
#if TROUVE_INTERNAL_LANGUAGE < 202002L
#error "trouve needs C++20 (-std=c++20; /std:c++20 with MSVC)"
#endif

// The library's exported names: all of them, and only them, in a shared
// build (TROUVE_SHARED, which the CMake package and pkg-config set for the
// shared library).
#if defined(TROUVE_SHARED)
#if defined(_WIN32)
#if defined(TROUVE_BUILDING)
#define TROUVE_API __declspec(dllexport)
#else
#define TROUVE_API __declspec(dllimport)
#endif
#else
#define TROUVE_API __attribute__((visibility("default")))
#endif
#else
#define TROUVE_API
#endif

// What the entries do inline is compiled into the caller whatever the
// compiler's own weighing: a call in between is what it is there to save.
#if defined(__GNUC__)
#define TROUVE_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define TROUVE_INLINE __forceinline
#else
#define TROUVE_INLINE inline
#endif
