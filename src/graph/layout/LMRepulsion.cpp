#include "graph/layout/LMRepulsion.h"

#include "graph/layout/LMForceArithmetic.h"
#include "graph/layout/LMWorkerPool.h"
#include "platform/Log.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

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
#pragma GCC diagnostic ignored "-Wuninitialized"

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

// Each pair once, in two passes over blocks of sixteen particles (one per lane).
//
// Particle k takes the terms of the particles m < k first, then those of m > k. The first pass
// gives block c the terms of every earlier particle directly, in order, then those of its own
// block; the same pair values, seen from the earlier particle (exactly the negation), go to a
// tile for the second pass. The second pass gives block b the terms of every later block in
// order, read back from those tiles. Tile (c, b), b < c, holds for each particle m of block c
// (row) the terms between m and the sixteen particles of block b (lanes), as they act on m:
// first the x components, then the y components.
constexpr qsizetype kTileFloats = 2 * 16 * 16;

inline qsizetype tileOffset(qsizetype c, qsizetype b)
{
    return (c * (c - 1) / 2 + b) * kTileFloats;
}

struct Avx512Block {
    __m512d x0, x1, y0, y1;
    __mmask16 valid;
};

__attribute__((target("avx512f,avx512dq"))) inline void pairTerms(const Avx512Block& own, double otherX,
                                                                  double otherY, __m512d chargeTerms,
                                                                  __m512& d2, __m512& tx, __m512& ty)
{
    // The terms on the block's particles from the particle at (otherX, otherY).
    const __m512d xm = _mm512_set1_pd(otherX);
    const __m512d ym = _mm512_set1_pd(otherY);
    const __m512 dx = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(_mm512_sub_pd(xm, own.x0))),
                                         _mm512_cvtpd_ps(_mm512_sub_pd(xm, own.x1)), 1);
    const __m512 dy = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(_mm512_sub_pd(ym, own.y0))),
                                         _mm512_cvtpd_ps(_mm512_sub_pd(ym, own.y1)), 1);
    d2 = _mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy));
    const __m512d q0 = _mm512_div_pd(chargeTerms, _mm512_cvtps_pd(_mm512_castps512_ps256(d2)));
    const __m512d q1 = _mm512_div_pd(chargeTerms, _mm512_cvtps_pd(_mm512_extractf32x8_ps(d2, 1)));
    const __m512 f = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(q0)), _mm512_cvtpd_ps(q1), 1);
    const __m512 length = _mm512_sqrt_ps(d2);
    tx = _mm512_mul_ps(_mm512_div_ps(dx, length), f);
    ty = _mm512_mul_ps(_mm512_div_ps(dy, length), f);
}

__attribute__((target("avx512f,avx512dq"))) inline void addTerms(__mmask16 live, __m512 tx, __m512 ty, __m512d& ax0,
                                                                 __m512d& ax1, __m512d& ay0, __m512d& ay1)
{
    const __m512 infinity = _mm512_set1_ps(INFINITY);
    __mmask16 apply = _mm512_mask_cmp_ps_mask(live, _mm512_abs_ps(tx), infinity, _CMP_LT_OQ);
    apply = _mm512_mask_cmp_ps_mask(apply, _mm512_abs_ps(ty), infinity, _CMP_LT_OQ);
    const __mmask8 low = __mmask8(apply & 0xff);
    const __mmask8 high = __mmask8(apply >> 8);
    ax0 = _mm512_mask_add_pd(ax0, low, ax0, _mm512_cvtps_pd(_mm512_castps512_ps256(tx)));
    ax1 = _mm512_mask_add_pd(ax1, high, ax1, _mm512_cvtps_pd(_mm512_extractf32x8_ps(tx, 1)));
    ay0 = _mm512_mask_add_pd(ay0, low, ay0, _mm512_cvtps_pd(_mm512_castps512_ps256(ty)));
    ay1 = _mm512_mask_add_pd(ay1, high, ay1, _mm512_cvtps_pd(_mm512_extractf32x8_ps(ty, 1)));
}

__attribute__((target("avx512f,avx512dq"))) Avx512Block loadBlock(const double* x, const double* y, qsizetype count,
                                                                  qsizetype first)
{
    const int lanes = int(std::min<qsizetype>(16, count - first));
    Avx512Block block;
    block.valid = __mmask16((1u << lanes) - 1u);
    block.x0 = _mm512_maskz_loadu_pd(__mmask8(block.valid & 0xff), x + first);
    block.x1 = _mm512_maskz_loadu_pd(__mmask8(block.valid >> 8), x + first + 8);
    block.y0 = _mm512_maskz_loadu_pd(__mmask8(block.valid & 0xff), y + first);
    block.y1 = _mm512_maskz_loadu_pd(__mmask8(block.valid >> 8), y + first + 8);
    return block;
}

// Transposes a 16 x 16 block of floats in place (rows of 16 contiguous floats).
__attribute__((target("avx512f,avx512dq"))) inline void transpose16(float* block)
{
    __m512 r[16];
    for (int i = 0; i < 16; ++i) {
        r[i] = _mm512_loadu_ps(block + 16 * i);
    }
    __m512 t[16];
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm512_unpacklo_ps(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm512_unpackhi_ps(r[2 * i], r[2 * i + 1]);
    }
    __m512 u[16];
    for (int i = 0; i < 4; ++i) {
        u[4 * i] = _mm512_shuffle_ps(t[4 * i], t[4 * i + 2], 0x44);
        u[4 * i + 1] = _mm512_shuffle_ps(t[4 * i], t[4 * i + 2], 0xEE);
        u[4 * i + 2] = _mm512_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0x44);
        u[4 * i + 3] = _mm512_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0xEE);
    }
    __m512 v[16];
    for (int h = 0; h < 2; ++h) {
        for (int i = 0; i < 4; ++i) {
            v[8 * h + i] = _mm512_shuffle_f32x4(u[8 * h + i], u[8 * h + 4 + i], 0x88);
            v[8 * h + 4 + i] = _mm512_shuffle_f32x4(u[8 * h + i], u[8 * h + 4 + i], 0xDD);
        }
    }
    for (int i = 0; i < 8; ++i) {
        _mm512_storeu_ps(block + 16 * i, _mm512_shuffle_f32x4(v[i], v[8 + i], 0x88));
        _mm512_storeu_ps(block + 16 * (8 + i), _mm512_shuffle_f32x4(v[i], v[8 + i], 0xDD));
    }
}

// First pass for block c: the terms of every particle before the block, kept for the earlier
// blocks' second pass, then the block's own pairs.
__attribute__((target("avx512f,avx512dq"))) bool earlierTermsAvx512(double chargeTerm, qsizetype count,
                                                                    const double* x, const double* y, qsizetype c,
                                                                    float* tiles, double* forceX, double* forceY)
{
    const qsizetype first = c * 16;
    const Avx512Block own = loadBlock(x, y, count, first);
    const __mmask8 low = __mmask8(own.valid & 0xff);
    const __mmask8 high = __mmask8(own.valid >> 8);
    __m512d ax0 = _mm512_maskz_loadu_pd(low, forceX + first);
    __m512d ax1 = _mm512_maskz_loadu_pd(high, forceX + first + 8);
    __m512d ay0 = _mm512_maskz_loadu_pd(low, forceY + first);
    __m512d ay1 = _mm512_maskz_loadu_pd(high, forceY + first + 8);
    const __m512d chargeTerms = _mm512_set1_pd(chargeTerm);
    float* tile = tiles + tileOffset(c, 0);
    for (qsizetype k = 0; k < first; ++k) {
        __m512 d2, tx, ty;
        pairTerms(own, x[k], y[k], chargeTerms, d2, tx, ty);
        if (_mm512_mask_cmp_ps_mask(own.valid, d2, _mm512_setzero_ps(), _CMP_EQ_OQ) != 0) {
            return false;
        }
        addTerms(own.valid, tx, ty, ax0, ax1, ay0, ay1);
        float* tileOfK = tile + (k / 16) * kTileFloats;
        _mm512_storeu_ps(tileOfK + (k % 16) * 16, tx);
        _mm512_storeu_ps(tileOfK + 256 + (k % 16) * 16, ty);
        if (k % 16 == 15) {
            // Rows by later particle for the second pass, which walks them in order.
            transpose16(tileOfK);
            transpose16(tileOfK + 256);
        }
    }
    const __m512i laneIndex = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const int lanes = __builtin_popcount(own.valid);
    for (int j = 0; j < lanes; ++j) {
        __m512 d2, tx, ty;
        pairTerms(own, x[first + j], y[first + j], chargeTerms, d2, tx, ty);
        const __mmask16 live = _mm512_mask_cmpneq_epi32_mask(own.valid, laneIndex, _mm512_set1_epi32(j));
        if (_mm512_mask_cmp_ps_mask(live, d2, _mm512_setzero_ps(), _CMP_EQ_OQ) != 0) {
            return false;
        }
        addTerms(live, tx, ty, ax0, ax1, ay0, ay1);
    }
    _mm512_mask_storeu_pd(forceX + first, low, ax0);
    _mm512_mask_storeu_pd(forceX + first + 8, high, ax1);
    _mm512_mask_storeu_pd(forceY + first, low, ay0);
    _mm512_mask_storeu_pd(forceY + first + 8, high, ay1);
    return true;
}

// Second pass for block b: the terms of every later block, in order, from the first pass's tiles.
__attribute__((target("avx512f,avx512dq"))) void laterTermsAvx512(qsizetype count, qsizetype blocks, qsizetype b,
                                                                  const float* tiles, double* forceX, double* forceY)
{
    const qsizetype first = b * 16;
    const int lanes = int(std::min<qsizetype>(16, count - first));
    const __mmask16 valid = __mmask16((1u << lanes) - 1u);
    const __mmask8 low = __mmask8(valid & 0xff);
    const __mmask8 high = __mmask8(valid >> 8);
    __m512d ax0 = _mm512_maskz_loadu_pd(low, forceX + first);
    __m512d ax1 = _mm512_maskz_loadu_pd(high, forceX + first + 8);
    __m512d ay0 = _mm512_maskz_loadu_pd(low, forceY + first);
    __m512d ay1 = _mm512_maskz_loadu_pd(high, forceY + first + 8);
    const __m512 signBit = _mm512_set1_ps(-0.0f);
    for (qsizetype c = b + 1; c < blocks; ++c) {
        const float* tile = tiles + tileOffset(c, b);
        const int columns = int(std::min<qsizetype>(16, count - c * 16));
        for (int j = 0; j < columns; ++j) {
            // The stored terms are those on the later particle: negate them for this block's.
            const __m512 tx = _mm512_xor_ps(_mm512_loadu_ps(tile + 16 * j), signBit);
            const __m512 ty = _mm512_xor_ps(_mm512_loadu_ps(tile + 256 + 16 * j), signBit);
            addTerms(valid, tx, ty, ax0, ax1, ay0, ay1);
        }
    }
    _mm512_mask_storeu_pd(forceX + first, low, ax0);
    _mm512_mask_storeu_pd(forceX + first + 8, high, ax1);
    _mm512_mask_storeu_pd(forceY + first, low, ay0);
    _mm512_mask_storeu_pd(forceY + first + 8, high, ay1);
}

#pragma GCC diagnostic pop

#endif

// A kernel the pass can run: its row function, and whether it shares each pair's terms between
// the two rows (the AVX-512 tiles) where the particle count suits.
struct Kernel {
    const char* name;
    RowKernel rows;
    bool sharesPairTerms;
};

// Narrowest first; the last is the widest.
std::vector<Kernel> kernelsOfThisProcessor()
{
    std::vector<Kernel> kernels{{"scalar", rowsScalar, false}};
#if LM_HAVE_X86_KERNELS
    if (__builtin_cpu_supports("avx2")) {
        kernels.push_back({"avx2", rowsAvx2, false});
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) {
        kernels.push_back({"avx512-rows", rowsAvx512, false});
        kernels.push_back({"avx512", rowsAvx512, true});
    }
#endif
    return kernels;
}

const Kernel& chosenKernel()
{
    static const Kernel kernel = [] {
        const std::vector<Kernel> kernels = kernelsOfThisProcessor();
        const QByteArray wanted = qgetenv("LUMORA_LAYOUT_KERNEL");
        if (!wanted.isEmpty()) {
            for (const Kernel& candidate : kernels) {
                if (wanted == candidate.name) {
                    return candidate;
                }
            }
            LMLog(QStringLiteral("LUMORA_LAYOUT_KERNEL=%1: this processor has no such kernel, %2 is used")
                      .arg(QString::fromLatin1(wanted), QString::fromLatin1(kernels.back().name)));
        }
        return kernels.back();
    }();
    return kernel;
}

// Below this many particles a step is too short to share out.
constexpr qsizetype kParallelThreshold = 160;
// Rows per task: a multiple of every kernel's lane count.
constexpr qsizetype kRowsPerTask = 16;
// Up to this many particles the pair terms are computed once and kept for the second pass
// (their tiles take 4 bytes per pair and component); beyond, each row computes its own.
constexpr qsizetype kOncePerPairLimit = 2048;
constexpr qsizetype kOncePerPairMinimum = 48;

} // namespace

LMRepulsion::LMRepulsion() = default;
LMRepulsion::~LMRepulsion() = default;

QStringList LMRepulsion::availableKernels()
{
    QStringList names;
    for (const Kernel& kernel : kernelsOfThisProcessor()) {
        names << QString::fromLatin1(kernel.name);
    }
    return names;
}

QString LMRepulsion::kernelInUse()
{
    return QString::fromLatin1(chosenKernel().name);
}

bool LMRepulsion::run(double chargeTerm, qsizetype count, const double* x, const double* y, double* forceX,
                      double* forceY, int threads)
{
    const Kernel& kernel = chosenKernel();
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
    const bool parallel = threads > 1 && count >= kParallelThreshold;
    if (parallel && (!pool_ || pool_->threadCount() != threads)) {
        pool_.reset();
        pool_ = std::make_unique<LMWorkerPool>(threads);
    }
    const auto forEachTask = [&](int tasks, const std::function<void(int)>& task) {
        if (parallel) {
            pool_->run(tasks, task);
        } else {
            for (int i = 0; i < tasks; ++i) {
                task(i);
            }
        }
    };
    std::atomic<bool> coincident{false};
#if LM_HAVE_X86_KERNELS
    if (kernel.sharesPairTerms && count >= kOncePerPairMinimum && count <= kOncePerPairLimit) {
        const qsizetype blocks = (count + 15) / 16;
        tiles_.resize(std::size_t(tileOffset(blocks, 0)));
        float* tiles = tiles_.data();
        // Later blocks have more earlier particles: hand them out first.
        forEachTask(int(blocks), [&](int task) {
            if (coincident.load(std::memory_order_relaxed)) {
                return;
            }
            if (!earlierTermsAvx512(chargeTerm, count, x, y, blocks - 1 - task, tiles, forceX, forceY)) {
                coincident.store(true, std::memory_order_relaxed);
            }
        });
        if (coincident.load(std::memory_order_relaxed)) {
            return false;
        }
        forEachTask(int(blocks), [&](int task) { laterTermsAvx512(count, blocks, task, tiles, forceX, forceY); });
        return true;
    }
#endif
    if (!parallel) {
        return kernel.rows(chargeTerm, count, x, y, 0, count, forceX, forceY);
    }
    const int tasks = int((count + kRowsPerTask - 1) / kRowsPerTask);
    pool_->run(tasks, [&](int task) {
        if (coincident.load(std::memory_order_relaxed)) {
            return;
        }
        const qsizetype first = qsizetype(task) * kRowsPerTask;
        const qsizetype last = std::min(count, first + kRowsPerTask);
        if (!kernel.rows(chargeTerm, count, x, y, first, last, forceX, forceY)) {
            coincident.store(true, std::memory_order_relaxed);
        }
    });
    return !coincident.load(std::memory_order_relaxed);
}

} // namespace lumora
