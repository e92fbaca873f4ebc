/*
 * Hands out equal cells of large square textures and takes them back. allocate() looks for a page
 * with the same cell size and a free cell, and makes a new page only when there is none; release()
 * puts the cell's index back on its page's list. Pages live until the destructor, so an emptied
 * page goes on serving cells of its own size.
 */
#include "graph/gl/LMTextureAtlas.h"

#include "graph/gl/GLErrors.h"
#include "platform/Log.h"

#include <QOpenGLContext>
#include <QtGui/qopengl.h>

#include <algorithm>
#include <vector>

namespace lumora {

namespace {

constexpr int kLargestPageSide = 2048;

} // namespace

LMTextureAtlas::LMTextureAtlas(int pageSide)
    : pageSide_(pageSide)
{
}

LMTextureAtlas::~LMTextureAtlas()
{
    // Deleting a texture needs a current context; without one the names are dropped with no OpenGL
    // call.
    const bool current = QOpenGLContext::currentContext() != nullptr;
    for (const auto& page : pages_) {
        if (current) {
            glDeleteTextures(1, &page->name);
        }
    }
}

LMTextureAtlas::Cell LMTextureAtlas::allocate(QSize cellSize)
{
    if (!QOpenGLContext::currentContext() || cellSize.isEmpty()) {
        return {};
    }
    // The limit can be read only with a context current, so it is settled on the first allocation
    // and kept. A side given to the constructor is used as it is.
    if (pageSide_ <= 0) {
        GLint limit = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        pageSide_ = std::min(kLargestPageSide, static_cast<int>(limit));
    }
    // Cells of half a page or more gain nothing from sharing.
    if (cellSize.width() * 2 > pageSide_ || cellSize.height() * 2 > pageSide_) {
        return {};
    }
    Page* page = nullptr;
    for (const auto& candidate : pages_) {
        if (candidate->cellSize == cellSize && !candidate->freeCells.empty()) {
            page = candidate.get();
            break;
        }
    }
    if (!page) {
        auto fresh = std::make_unique<Page>();
        fresh->cellSize = cellSize;
        // A page of side 2048 with cells of 128 x 64 has 16 columns and 32 rows.
        fresh->columns = pageSide_ / cellSize.width();
        fresh->rows = pageSide_ / cellSize.height();
        // Handed out from the front, so that cells follow the order of allocation.
        for (int i = fresh->columns * fresh->rows - 1; i >= 0; --i) {
            fresh->freeCells.push_back(i);
        }
        // Errors left by earlier calls are cleared, so that the check after the upload answers for
        // this page alone.
        glDrainErrors();
        glGenTextures(1, &fresh->name);
        // The caller's binding is restored after the upload, since a page can be made between two
        // draws.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, fresh->name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Cleared storage: the cells' unused parts must be transparent.
        const std::vector<unsigned char> zeros(static_cast<size_t>(pageSide_) * pageSide_ * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pageSide_, pageSide_, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        if (glReportErrors() || fresh->name == 0) {
            if (fresh->name) {
                glDeleteTextures(1, &fresh->name);
            }
            LMLog(QStringLiteral("cannot make a texture page of %1 x %2").arg(pageSide_).arg(pageSide_));
            return {};
        }
        page = fresh.get();
        pages_.push_back(std::move(fresh));
    }
    const int index = page->freeCells.back();
    page->freeCells.pop_back();
    Cell cell;
    cell.page = page->name;
    // With 16 columns of 128 x 64 cells, index 18 is column 2 of row 1, at (256, 64).
    cell.origin = QPoint((index % page->columns) * cellSize.width(), (index / page->columns) * cellSize.height());
    cell.cellSize = cellSize;
    cell.pageSize = QSize(pageSide_, pageSide_);
    return cell;
}

// Reverses the arithmetic of allocate(): origin (256, 64) gives 1 * 16 + 2 = 18. The index goes on
// top, so this cell is the next one its page hands out. A cell must be released once only, or two
// owners would get it; an invalid cell matches no page and is ignored.
void LMTextureAtlas::release(const Cell& cell)
{
    for (const auto& page : pages_) {
        if (page->name == cell.page) {
            const int index = (cell.origin.y() / page->cellSize.height()) * page->columns +
                              cell.origin.x() / page->cellSize.width();
            page->freeCells.push_back(index);
            return;
        }
    }
}

} // namespace lumora
