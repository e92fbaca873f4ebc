// The keyed-archive side of EAGLView.

#include "graph/gl/EAGLView.h"

#include "graph/gl/LMColorArchiving.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

namespace lumora {

void EAGLView::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeBool(QStringLiteral("animating"), animating_);
    coder.encodeBool(QStringLiteral("debugMode"), debugMode_);
    coder.encodeValue(QStringLiteral("backgroundColor"), archiveValueOfColor(backgroundColor()));
}

bool EAGLView::decodeViewKeys(KeyedUnarchiver& coder)
{
    setDebugMode(coder.decodeBool(QStringLiteral("debugMode")).value_or(false));
    // An absent or unusable colour falls back to white. The setter is virtual, so a subclass that
    // overrides it sees the decoded colour too.
    setBackgroundColor(colorOfArchiveValue(coder.decodeValue(QStringLiteral("backgroundColor"))).value_or(QColor(Qt::white)));
    return coder.decodeBool(QStringLiteral("animating")).value_or(false);
}

bool EAGLView::initWithCoder(KeyedUnarchiver& coder)
{
    // The argument is evaluated first, so the debug flag and background are in place before the
    // render loop can start on its own thread.
    setAnimating(decodeViewKeys(coder));
    return true;
}

} // namespace lumora
