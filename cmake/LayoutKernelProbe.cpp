// Prints the repulsion kernels this processor runs, separated by semicolons, narrowest first:
// the same questions LMRepulsion asks when it picks one.
#include <cstdio>

int main()
{
    std::printf("scalar");
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        std::printf(";avx2");
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) {
        std::printf(";avx512-rows;avx512");
    }
#endif
    return 0;
}
