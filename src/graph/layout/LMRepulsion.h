#pragma once

#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace lumora {

class LMWorkerPool;

// The layout's repulsion pass over particles 0..count-1, given as arrays.
//
// Each particle's force is summed in the order of the other particle's index, which is the
// order in which the pairwise pass (i < j, row by row) hands it out; every term is computed
// with the same single- and double-precision operations as LMParticle's. So the result equals
// that pass to the bit however the rows are split over threads and vector lanes: each lane
// holds one particle's running sum and adds the terms in that order.
//
// The widest kernel the processor runs is used: "scalar", "avx2", "avx512-rows" (AVX-512, every
// row computing its own terms) or "avx512" (AVX-512, each pair's terms computed once for both
// rows where the particle count suits). They give the same results; for comparing them
// LUMORA_LAYOUT_KERNEL names the one to use (read once per process; a kernel the processor
// lacks is logged and the widest used instead).
class LMRepulsion {
public:
    LMRepulsion();
    ~LMRepulsion();

    // The kernels this processor runs, narrowest first.
    static QStringList availableKernels();
    static QString kernelInUse();
    LMRepulsion(const LMRepulsion&) = delete;
    LMRepulsion& operator=(const LMRepulsion&) = delete;

    // Adds every pair's force to forceX/forceY. False, with the forces left in an unspecified
    // state, when two particles coincide: their jitter makes the pass order-dependent, and the
    // caller runs it pair by pair instead. threads: 0 for one per processor.
    bool run(double chargeTerm, qsizetype count, const double* x, const double* y, double* forceX,
             double* forceY, int threads);

private:
    std::unique_ptr<LMWorkerPool> pool_;
    std::vector<float> tiles_;
};

} // namespace lumora
