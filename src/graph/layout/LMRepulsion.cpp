#include "graph/layout/LMRepulsion.h"

#include "graph/layout/LMForceArithmetic.h"
#include "graph/layout/LMWorkerPool.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#define LM_HAVE_X86_KERNELS 1
#endif

namespace lumora {

namespace fa = forcearithmetic;

namespace {

// Rows [first, last) of the pass: particle k's force plus the term of every other particle m,
// m ascending. False when some particle coincides with one of the rows.
using RowKernel = bool (*)(double chargeTerm, qsizetype count, const double* x, const double* y,
                           qsizetype first, qsizetype last, double* forceX, double* forceY);

bool rowsScalar(double chargeTerm, qsizetype count, const double* x, const double* y, qsizetype first,
                qsizetype last, double* forceX, double* forceY)
{
    for (qsizetype k = first; k < last; ++k) {
        double sumX = forceX[k];
        double sumY = forceY[k];
        for (qsizetype m = 0; m < count; ++m) {
            if (m == k) {
                continue;
            }
            const float d2 = fa::squaredDistance(x[k], y[k], x[m], y[m]);
            if (d2 == 0.0f) {
                return false;
            }
            float fx = 0.0f;
            float fy = 0.0f;
            if (fa::forceTowards(x[k], y[k], fa::repulsion(chargeTerm, d2), x[m], y[m], fx, fy)) {
                sumX += fx;
                sumY += fy;
            }
        }
        forceX[k] = sumX;
        forceY[k] = sumY;
    }
    return true;
}

#if LM_HAVE_X86_KERNELS

// Eight rows at a time, one per lane. Per term, as in the scalar code: the difference in double
// rounded to float, d2 = dx*dx + dy*dy in float, f = float(K / double(d2)), L = sqrt(d2) (the
// same float expression as d2), the components (dx / L) * f in float, widened and added to the
// row's double sum unless a component is not finite.
__attribute__((target("avx2"))) bool rowsAvx2(double chargeTerm, qsizetype count, const double* x,
                                              const double* y, qsizetype first, qsizetype last,
                                              double* forceX, double* forceY)
{
    constexpr int kLanes = 8;
    for (qsizetype block = first; block < last; block += kLanes) {
        const int lanes = int(std::min<qsizetype>(kLanes, last - block));
        alignas(32) double rowX[kLanes];
        alignas(32) double rowY[kLanes];
        alignas(32) double sumX[kLanes];
        alignas(32) double sumY[kLanes];
        alignas(32) int valid[kLanes];
        for (int lane = 0; lane < kLanes; ++lane) {
            const qsizetype k = block + std::min(lane, lanes - 1);
            rowX[lane] = x[k];
            rowY[lane] = y[k];
            sumX[lane] = forceX[k];
            sumY[lane] = forceY[k];
            valid[lane] = lane < lanes ? -1 : 0;
        }
        const __m256d xk0 = _mm256_load_pd(rowX);
        const __m256d xk1 = _mm256_load_pd(rowX + 4);
        const __m256d yk0 = _mm256_load_pd(rowY);
        const __m256d yk1 = _mm256_load_pd(rowY + 4);
        __m256d ax0 = _mm256_load_pd(sumX);
        __m256d ax1 = _mm256_load_pd(sumX + 4);
        __m256d ay0 = _mm256_load_pd(sumY);
        __m256d ay1 = _mm256_load_pd(sumY + 4);
        const __m256i validMask = _mm256_load_si256(reinterpret_cast<const __m256i*>(valid));
        const __m256i laneIndex = _mm256_add_epi32(_mm256_set1_epi32(int(block)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256d chargeTerms = _mm256_set1_pd(chargeTerm);
        const __m256 zero = _mm256_setzero_ps();
        const __m256 infinity = _mm256_set1_ps(INFINITY);
        const __m256 signBit = _mm256_set1_ps(-0.0f);

        for (qsizetype m = 0; m < count; ++m) {
            const __m256d xm = _mm256_set1_pd(x[m]);
            const __m256d ym = _mm256_set1_pd(y[m]);
            const __m256 dx = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_sub_pd(xm, xk0))),
                                                   _mm256_cvtpd_ps(_mm256_sub_pd(xm, xk1)), 1);
            const __m256 dy = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_sub_pd(ym, yk0))),
                                                   _mm256_cvtpd_ps(_mm256_sub_pd(ym, yk1)), 1);
            const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));

            const __m256i self = _mm256_cmpeq_epi32(laneIndex, _mm256_set1_epi32(int(m)));
            const __m256 live = _mm256_castsi256_ps(_mm256_andnot_si256(self, validMask));
            if (_mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(d2, zero, _CMP_EQ_OQ), live)) != 0) {
                return false;
            }

            const __m256d q0 = _mm256_div_pd(chargeTerms, _mm256_cvtps_pd(_mm256_castps256_ps128(d2)));
            const __m256d q1 = _mm256_div_pd(chargeTerms, _mm256_cvtps_pd(_mm256_extractf128_ps(d2, 1)));
            const __m256 f = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(q0)), _mm256_cvtpd_ps(q1), 1);
            const __m256 length = _mm256_sqrt_ps(d2);
            const __m256 tx = _mm256_mul_ps(_mm256_div_ps(dx, length), f);
            const __m256 ty = _mm256_mul_ps(_mm256_div_ps(dy, length), f);

            const __m256 finite = _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(signBit, tx), infinity, _CMP_LT_OQ),
                                                _mm256_cmp_ps(_mm256_andnot_ps(signBit, ty), infinity, _CMP_LT_OQ));
            const __m256i apply = _mm256_castps_si256(_mm256_and_ps(finite, live));
            const __m256d apply0 = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(apply)));
            const __m256d apply1 = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(apply, 1)));

            ax0 = _mm256_blendv_pd(ax0, _mm256_add_pd(ax0, _mm256_cvtps_pd(_mm256_castps256_ps128(tx))), apply0);
            ax1 = _mm256_blendv_pd(ax1, _mm256_add_pd(ax1, _mm256_cvtps_pd(_mm256_extractf128_ps(tx, 1))), apply1);
            ay0 = _mm256_blendv_pd(ay0, _mm256_add_pd(ay0, _mm256_cvtps_pd(_mm256_castps256_ps128(ty))), apply0);
            ay1 = _mm256_blendv_pd(ay1, _mm256_add_pd(ay1, _mm256_cvtps_pd(_mm256_extractf128_ps(ty, 1))), apply1);
        }

        _mm256_store_pd(sumX, ax0);
        _mm256_store_pd(sumX + 4, ax1);
        _mm256_store_pd(sumY, ay0);
        _mm256_store_pd(sumY + 4, ay1);
        for (int lane = 0; lane < lanes; ++lane) {
            forceX[block + lane] = sumX[lane];
            forceY[block + lane] = sumY[lane];
        }
    }
    return true;
}

// GCC 12's AVX-512 intrinsics start from deliberately undefined vectors, which -Wall reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Sixteen rows at a time with AVX-512: the same operations as rowsAvx2, with mask registers for
// the lanes that take a term.
__attribute__((target("avx512f,avx512dq"))) bool rowsAvx512(double chargeTerm, qsizetype count, const double* x,
                                                            const double* y, qsizetype first, qsizetype last,
                                                            double* forceX, double* forceY)
{
    constexpr int kLanes = 16;
    for (qsizetype block = first; block < last; block += kLanes) {
        const int lanes = int(std::min<qsizetype>(kLanes, last - block));
        const __mmask16 valid = __mmask16((1u << lanes) - 1u);
        const __mmask8 validLow = __mmask8(valid & 0xff);
        const __mmask8 validHigh = __mmask8(valid >> 8);
        const __m512d xk0 = _mm512_maskz_loadu_pd(validLow, x + block);
        const __m512d xk1 = _mm512_maskz_loadu_pd(validHigh, x + block + 8);
        const __m512d yk0 = _mm512_maskz_loadu_pd(validLow, y + block);
        const __m512d yk1 = _mm512_maskz_loadu_pd(validHigh, y + block + 8);
        __m512d ax0 = _mm512_maskz_loadu_pd(validLow, forceX + block);
        __m512d ax1 = _mm512_maskz_loadu_pd(validHigh, forceX + block + 8);
        __m512d ay0 = _mm512_maskz_loadu_pd(validLow, forceY + block);
        __m512d ay1 = _mm512_maskz_loadu_pd(validHigh, forceY + block + 8);
        const __m512i laneIndex = _mm512_add_epi32(_mm512_set1_epi32(int(block)),
                                                   _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        const __m512d chargeTerms = _mm512_set1_pd(chargeTerm);
        const __m512 infinity = _mm512_set1_ps(INFINITY);

        for (qsizetype m = 0; m < count; ++m) {
            const __m512d xm = _mm512_set1_pd(x[m]);
            const __m512d ym = _mm512_set1_pd(y[m]);
            const __m512 dx = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(_mm512_sub_pd(xm, xk0))),
                                                 _mm512_cvtpd_ps(_mm512_sub_pd(xm, xk1)), 1);
            const __m512 dy = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(_mm512_sub_pd(ym, yk0))),
                                                 _mm512_cvtpd_ps(_mm512_sub_pd(ym, yk1)), 1);
            const __m512 d2 = _mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy));

            const __mmask16 live = _mm512_mask_cmpneq_epi32_mask(valid, laneIndex, _mm512_set1_epi32(int(m)));
            if (_mm512_mask_cmp_ps_mask(live, d2, _mm512_setzero_ps(), _CMP_EQ_OQ) != 0) {
                return false;
            }

            const __m512d q0 = _mm512_div_pd(chargeTerms, _mm512_cvtps_pd(_mm512_castps512_ps256(d2)));
            const __m512d q1 = _mm512_div_pd(chargeTerms, _mm512_cvtps_pd(_mm512_extractf32x8_ps(d2, 1)));
            const __m512 f = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(q0)), _mm512_cvtpd_ps(q1), 1);
            const __m512 length = _mm512_sqrt_ps(d2);
            const __m512 tx = _mm512_mul_ps(_mm512_div_ps(dx, length), f);
            const __m512 ty = _mm512_mul_ps(_mm512_div_ps(dy, length), f);

            __mmask16 apply = _mm512_mask_cmp_ps_mask(live, _mm512_abs_ps(tx), infinity, _CMP_LT_OQ);
            apply = _mm512_mask_cmp_ps_mask(apply, _mm512_abs_ps(ty), infinity, _CMP_LT_OQ);
            const __mmask8 applyLow = __mmask8(apply & 0xff);
            const __mmask8 applyHigh = __mmask8(apply >> 8);

            ax0 = _mm512_mask_add_pd(ax0, applyLow, ax0, _mm512_cvtps_pd(_mm512_castps512_ps256(tx)));
            ax1 = _mm512_mask_add_pd(ax1, applyHigh, ax1, _mm512_cvtps_pd(_mm512_extractf32x8_ps(tx, 1)));
            ay0 = _mm512_mask_add_pd(ay0, applyLow, ay0, _mm512_cvtps_pd(_mm512_castps512_ps256(ty)));
            ay1 = _mm512_mask_add_pd(ay1, applyHigh, ay1, _mm512_cvtps_pd(_mm512_extractf32x8_ps(ty, 1)));
        }

        _mm512_mask_storeu_pd(forceX + block, validLow, ax0);
        _mm512_mask_storeu_pd(forceX + block + 8, validHigh, ax1);
        _mm512_mask_storeu_pd(forceY + block, validLow, ay0);
        _mm512_mask_storeu_pd(forceY + block + 8, validHigh, ay1);
    }
    return true;
}

#pragma GCC diagnostic pop

#endif

RowKernel chooseKernel()
{
#if LM_HAVE_X86_KERNELS
    if (qEnvironmentVariableIsSet("LUMORA_LAYOUT_KERNEL")) {
        const QByteArray wanted = qgetenv("LUMORA_LAYOUT_KERNEL");
        if (wanted == "scalar") {
            return rowsScalar;
        }
        if (wanted == "avx2" && __builtin_cpu_supports("avx2")) {
            return rowsAvx2;
        }
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) {
        return rowsAvx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return rowsAvx2;
    }
#endif
    return rowsScalar;
}

// Below this many particles a step is too short to share out.
constexpr qsizetype kParallelThreshold = 160;
// Rows per task: a multiple of every kernel's lane count.
constexpr qsizetype kRowsPerTask = 16;

} // namespace

LMRepulsion::LMRepulsion() = default;
LMRepulsion::~LMRepulsion() = default;

bool LMRepulsion::run(double chargeTerm, qsizetype count, const double* x, const double* y, double* forceX,
                      double* forceY, int threads)
{
    static const RowKernel kernel = chooseKernel();
    if (count < 2) {
        return true;
    }
    // The pair loop indexes lanes with 32-bit integers.
    if (count > qsizetype(std::numeric_limits<int>::max() / 2)) {
        return false;
    }
    if (threads <= 0) {
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    }
    if (threads == 1 || count < kParallelThreshold) {
        return kernel(chargeTerm, count, x, y, 0, count, forceX, forceY);
    }
    if (!pool_ || pool_->threadCount() != threads) {
        pool_.reset();
        pool_ = std::make_unique<LMWorkerPool>(threads);
    }
    std::atomic<bool> coincident{false};
    const int tasks = int((count + kRowsPerTask - 1) / kRowsPerTask);
    pool_->run(tasks, [&](int task) {
        if (coincident.load(std::memory_order_relaxed)) {
            return;
        }
        const qsizetype first = qsizetype(task) * kRowsPerTask;
        const qsizetype last = std::min(count, first + kRowsPerTask);
        if (!kernel(chargeTerm, count, x, y, first, last, forceX, forceY)) {
            coincident.store(true, std::memory_order_relaxed);
        }
    });
    return !coincident.load(std::memory_order_relaxed);
}

} // namespace lumora
