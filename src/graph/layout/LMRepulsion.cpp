#include "graph/layout/LMRepulsion.h"

#include "graph/layout/LMForceArithmetic.h"

namespace lumora {

namespace fa = forcearithmetic;

LMRepulsion::LMRepulsion() = default;
LMRepulsion::~LMRepulsion() = default;

bool LMRepulsion::run(double chargeTerm, qsizetype count, const double* x, const double* y, double* forceX,
                      double* forceY, int threads)
{
    Q_UNUSED(threads);
    for (qsizetype k = 0; k < count; ++k) {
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

} // namespace lumora
