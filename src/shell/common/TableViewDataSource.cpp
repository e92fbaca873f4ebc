#include "shell/common/TableViewDataSource.h"

namespace lumora {

QVariant TableViewDataSource::cellData(int /*column*/, int /*row*/, int /*role*/) const
{
    return {};
}

} // namespace lumora
