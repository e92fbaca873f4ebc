#pragma once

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
// The widest vector unit the processor has is used. For comparing the variants (they give the
// same results), LUMORA_LAYOUT_KERNEL=scalar or avx2 picks a narrower one, and
// LUMORA_LAYOUT_ROWS=1 makes every row compute its own terms instead of sharing each pair's.
class LMRepulsion {
public:
    LMRepulsion();
    ~LMRepulsion();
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
