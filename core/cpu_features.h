#pragma once

// What the processor offers beyond plain x86-64, asked once before main: code built for SSSE3
// or AVX2 runs only where these say so. Read them only once main has begun.
#if defined(__x86_64__) && defined(__GNUC__)
namespace tarvolin {

inline const bool kCpuHasSsse3 = [] {
    __builtin_cpu_init(); // it runs before main, where the CPU may not have been asked yet
    return __builtin_cpu_supports("ssse3") != 0;
}();

inline const bool kCpuHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace tarvolin
#endif
