#pragma once

#include <QPoint>
#include <QSize>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace lumora {

// Shared storage for the many small textures of the map (node pictures, labels): large
// power-of-two pages cut into equal power-of-two cells, one page per cell size at a time. The
// map draws every quad of a page in one call instead of one call per texture, which is what
// keeps a frame of a thousand nodes cheap on a software renderer.
//
// Used with the owning view's context current (under its lock), like every texture.
class LMTextureAtlas {
public:
    struct Cell {
        unsigned page = 0; // the page's texture name; 0 for no cell
        QPoint origin;     // top-left texel of the cell in the page
        QSize cellSize;
        QSize pageSize;
        bool isValid() const { return page != 0; }
    };

    // pageSide 0: the largest side the context allows, at most 2048.
    explicit LMTextureAtlas(int pageSide = 0);
    ~LMTextureAtlas();
    LMTextureAtlas(const LMTextureAtlas&) = delete;
    LMTextureAtlas& operator=(const LMTextureAtlas&) = delete;

    // A free cell of the (power-of-two) size; an invalid cell when the size does not suit
    // sharing (too large for a page) or OpenGL cannot make a page.
    Cell allocate(QSize cellSize);
    void release(const Cell& cell);

    int pageCount() const { return static_cast<int>(pages_.size()); }

private:
    struct Page {
        unsigned name = 0;
        QSize cellSize;
        int columns = 0;
        int rows = 0;
        std::vector<int> freeCells;
    };

    int pageSide_ = 0;
    std::vector<std::unique_ptr<Page>> pages_;
};

} // namespace lumora
