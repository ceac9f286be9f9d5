#pragma once

// Sanitized builds run the product several times slower; a bound on how long
// a peer may wait is stretched by this much there, so it tells a stall from
// instrumentation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WAVEGEN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WAVEGEN_SANITIZED 1
#endif
#endif

#ifdef WAVEGEN_SANITIZED
constexpr double kSanitizerSlowdown = 5.0;
#else
constexpr double kSanitizerSlowdown = 1.0;
#endif
