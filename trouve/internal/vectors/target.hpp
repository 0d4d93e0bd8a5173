// Regions of code compiled for an instruction set the build does not assume
// (AVX2, AVX-512, SSSE3): every function defined between the two macros is,
// templates instantiated there included, and nothing outside them. So one
// build runs on every processor of its architecture, and the way's file
// chooses at run time which region's code runs (ways.cpp).
//
// Only what the region needs is defined inside it: the standard headers are
// included before, so that no inline function of theirs is compiled twice,
// for two targets, under one name.
#pragma once

#define TROUVE_INTERNAL_STRING(x) #x

#if defined(__clang__)
#define TROUVE_TARGET_REGION(isa) \
  _Pragma(TROUVE_INTERNAL_STRING( \
      clang attribute push(__attribute__((target(isa))), apply_to = function)))
#define TROUVE_END_TARGET_REGION _Pragma("clang attribute pop")
#elif defined(__GNUC__)
#define TROUVE_TARGET_REGION(isa) \
  _Pragma("GCC push_options") _Pragma(TROUVE_INTERNAL_STRING(GCC target(isa)))
#define TROUVE_END_TARGET_REGION _Pragma("GCC pop_options")
#endif
