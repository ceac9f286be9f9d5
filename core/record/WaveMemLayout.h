#pragma once

// A channel's wave memory: signed 16-bit elements, then the harmonic span
// ratio as a double. Offsets are element numbers.
constexpr int WAVE_POINTS = 16384;    // base, arbitrary and band-limited tables
constexpr int SOURCE_POINTS = 2048;   // modulating and sweep sources
constexpr int PREVIEW_POINTS = 256;   // screen previews

constexpr int WM_ARB = 0;                               // carrier arbitrary wave
constexpr int WM_BASE = WM_ARB + WAVE_POINTS;           // base table
constexpr int WM_BAND = WM_BASE + WAVE_POINTS;          // band-limited square or pulse
constexpr int WM_MOD_ARB = WM_BAND + WAVE_POINTS;       // modulating arbitrary wave
constexpr int WM_SOURCE = WM_MOD_ARB + SOURCE_POINTS;   // modulating or sweep source
constexpr int WM_BASE_PREVIEW = WM_SOURCE + SOURCE_POINTS;
constexpr int WM_SOURCE_PREVIEW = WM_BASE_PREVIEW + PREVIEW_POINTS;
constexpr int WM_OUT_PREVIEW = WM_SOURCE_PREVIEW + PREVIEW_POINTS;
constexpr int WAVE_MEM_ELEMENTS = WM_OUT_PREVIEW + PREVIEW_POINTS;
static_assert(WM_BAND == 32768 && WM_MOD_ARB == 49152 && WM_SOURCE == 51200, "table areas");
static_assert(WM_BASE_PREVIEW == 53248 && WM_OUT_PREVIEW == 53760 && WAVE_MEM_ELEMENTS == 54016, "previews");

// Codes: base and arbitrary tables use +-13652 as full scale (noise
// +-11098), modulating sources +-8191, sweep sources 0..16383.
constexpr short WAVE_FULL_SCALE = 13652;
constexpr short NOISE_FULL_SCALE = 11098;
constexpr short MOD_FULL_SCALE = 8191;
constexpr short SWEEP_TOP = 16383;
