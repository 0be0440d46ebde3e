/*
 * Builds a palette of at most a requested number of colours from a 32-bit pixel store and maps
 * every pixel to an index into it. ReduceColors first feeds every pixel, with its top byte masked
 * off, into an Octree, which splits colours by one bit of red, green and blue per level and folds
 * its deepest branches together whenever it holds too many leaves. The leaves' rounded means
 * become the palette. NearestMap then finds each pixel's closest entry through lazily built colour
 * cells. Finally, the entries that no pixel uses are dropped and the indices are renumbered.
 */
#include "platform/Octree.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// child holds node indices, -1 for none; r, g and b are channel sums over count pixels;
// nextReducible links the nodes of one level into a stack of nodes that can still be folded.
struct Node {
    std::array<int32_t, 8> child;
    uint64_t r = 0, g = 0, b = 0;
    uint64_t count = 0;
    int32_t nextReducible = -1;
    bool leaf = false;
    Node() { child.fill(-1); }
};

class Octree {
public:
    explicit Octree(int maxColours) : maxColours_(maxColours)
    {
        // Nodes are addressed by index, not by pointer, because emplace_back may move the vector;
        // the root is always index 0, and reducible_ keeps one stack head for each of levels 0 to
        // 8.
        nodes_.reserve(4096);
        nodes_.emplace_back();
        reducible_.fill(-1);
    }

    void Add(uint32_t colour)
    {
        const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
        int32_t n = 0;
        for (int level = 0;; ++level) {
            Node& node = nodes_[n];
            if (node.leaf) {
                node.r += r;
                node.g += g;
                node.b += b;
                ++node.count;
                break;
            }
            const int shift = 7 - level;
            // The child index comes from bit 7-level of each channel, red as its high bit. For
            // example, at level 0, colour (200, 10, 130) gives 1<<2 | 0<<1 | 1 = 5.
            const int i = static_cast<int>((((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1));
            // nodes_[n] is read again here, not through `node`, because the emplace_back below can
            // reallocate the vector and leave `node` dangling.
            if (nodes_[n].child[i] < 0) {
                const int32_t c = static_cast<int32_t>(nodes_.size());
                nodes_.emplace_back();
                nodes_[n].child[i] = c;
                // A child at or below leafLevel_ becomes a leaf at once; after a reduction has
                // lowered leafLevel_, new colours stop at that shallower depth.
                if (level + 1 >= leafLevel_) {
                    nodes_[c].leaf = true;
                    ++leaves_;
                } else {
                    nodes_[c].nextReducible = reducible_[level + 1];
                    reducible_[level + 1] = c;
                }
            }
            n = nodes_[n].child[i];
        }
        // Keeps leaves_ at or below maxColours_ after every pixel, so the palette never needs more
        // than 256 indices.
        while (leaves_ > maxColours_)
            Reduce();
    }

    // Colours of the leaves (rounded means).
    std::vector<uint32_t> Palette() const
    {
        std::vector<uint32_t> out;
        Collect(0, out);
        return out;
    }

private:
    void Reduce()
    {
        // Takes the deepest level that still has a foldable node, and from it the most recently
        // created one; when every stack is empty, the root itself is folded.
        int level = leafLevel_ - 1;
        while (level > 0 && reducible_[level] < 0)
            --level;
        int32_t n;
        if (level <= 0) {
            n = 0;  // the root itself
        } else {
            n = reducible_[level];
            reducible_[level] = nodes_[n].nextReducible;
        }
        // Every child of the deepest reducible node is a leaf (deeper nodes were
        // reduced first); fold them into it.
        int removed = 0;
        for (int i = 0; i < 8; ++i) {
            const int32_t c = nodes_[n].child[i];
            if (c < 0)
                continue;
            removed += Fold(c, n);
            nodes_[n].child[i] = -1;
        }
        nodes_[n].leaf = true;
        // Folding k leaves into a node that becomes one leaf changes the count by 1-k; leafLevel_
        // then stops new branches at the depth just folded.
        leaves_ += 1 - removed;
        leafLevel_ = std::max(1, level + 1);
    }

    // Adds the pixels of a subtree to node `into`; returns the leaves it held.
    int Fold(int32_t c, int32_t into)
    {
        // Non-leaf nodes carry no sums of their own, so only leaves add anything to `into`.
        if (nodes_[c].leaf) {
            nodes_[into].r += nodes_[c].r;
            nodes_[into].g += nodes_[c].g;
            nodes_[into].b += nodes_[c].b;
            nodes_[into].count += nodes_[c].count;
            return 1;
        }
        int n = 0;
        for (int32_t k : nodes_[c].child)
            if (k >= 0)
                n += Fold(k, into);
        return n;
    }

    void Collect(int32_t n, std::vector<uint32_t>& out) const
    {
        const Node& node = nodes_[n];
        if (node.leaf) {
            if (node.count == 0)
                return;
            // The mean rounds half up: a sum of 5 over 2 pixels gives (5+1)/2 = 3.
            auto mean = [&](uint64_t sum) { return static_cast<uint32_t>((sum + node.count / 2) / node.count); };
            out.push_back((mean(node.r) << 16) | (mean(node.g) << 8) | mean(node.b));
            return;
        }
        for (int32_t c : node.child)
            if (c >= 0)
                Collect(c, out);
    }

    int maxColours_;
    int leafLevel_ = 8;
    int leaves_ = 0;
    std::vector<Node> nodes_;
    std::array<int32_t, 9> reducible_;
};

inline int Dist2(uint32_t a, uint32_t b)
{
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    // At most 3*255*255 = 195075, so the result fits an int.
    return dr * dr + dg * dg + db * db;
}

// Nearest-colour search through cells of 8 x 8 x 8 colour values, each with the list of
// entries that can be nearest to some colour inside it.
class NearestMap {
public:
    explicit NearestMap(const std::vector<uint32_t>& palette) : palette_(palette), cells_(32 * 32 * 32) {}

    int Find(uint32_t colour)
    {
        // The top five bits of each channel select one of 32768 cells, each spanning 8 values per
        // channel.
        const uint32_t key = ((colour >> 19) & 0x1F) << 10 | ((colour >> 11) & 0x1F) << 5 | ((colour >> 3) & 0x1F);
        auto& cell = cells_[key];
        if (!cell.ready)
            Fill(key, cell);
        // Candidates are in index order and the comparison is strict, so ties go to the lowest
        // index, as in NearestColour.
        int best = cell.candidates[0], bestD = Dist2(palette_[best], colour);
        for (size_t i = 1; i < cell.candidates.size(); ++i) {
            const int c = cell.candidates[i];
            const int d = Dist2(palette_[c], colour);
            if (d < bestD) {
                bestD = d;
                best = c;
            }
        }
        return best;
    }

private:
    struct Cell {
        bool ready = false;
        std::vector<uint8_t> candidates;
    };

    void Fill(uint32_t key, Cell& cell)
    {
        // For each entry, mn is the squared distance to the nearest point of the cell's box and mx
        // the squared distance to its farthest corner. For a cell starting at (0,0,0) and an entry
        // at (10,0,0), mn = 9 and mx = 100+49+49 = 198.
        const int lo[3] = {static_cast<int>((key >> 10) & 0x1F) * 8, static_cast<int>((key >> 5) & 0x1F) * 8,
                           static_cast<int>(key & 0x1F) * 8};
        std::vector<int> dmin(palette_.size());
        int bestMax = std::numeric_limits<int>::max();
        for (size_t i = 0; i < palette_.size(); ++i) {
            const int c[3] = {static_cast<int>((palette_[i] >> 16) & 0xFF), static_cast<int>((palette_[i] >> 8) & 0xFF),
                              static_cast<int>(palette_[i] & 0xFF)};
            int mn = 0, mx = 0;
            for (int k = 0; k < 3; ++k) {
                const int a = lo[k], b = lo[k] + 7;
                const int near = c[k] < a ? a - c[k] : (c[k] > b ? c[k] - b : 0);
                const int far = std::max(std::abs(c[k] - a), std::abs(c[k] - b));
                mn += near * near;
                mx += far * far;
            }
            dmin[i] = mn;
            bestMax = std::min(bestMax, mx);
        }
        // An entry whose mn exceeds the smallest mx is farther from every colour in the cell than
        // some other entry, so it is left out. The entry that gives that smallest mx always stays,
        // so no list is empty.
        for (size_t i = 0; i < palette_.size(); ++i)
            if (dmin[i] <= bestMax)
                cell.candidates.push_back(static_cast<uint8_t>(i));
        cell.ready = true;
    }

    // Only a reference is held, so the palette must outlive the map.
    const std::vector<uint32_t>& palette_;
    std::vector<Cell> cells_;
};

}  // namespace

int NearestColour(const std::vector<uint32_t>& palette, uint32_t colour)
{
    // A linear scan; it returns 0 for an empty palette.
    int best = 0, bestD = std::numeric_limits<int>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        const int d = Dist2(palette[i], colour);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

ColourReduction ReduceColors(const uint32_t* pixels, int width, int height, size_t pitch, int maxColours)
{
    ColourReduction out;
    if (width <= 0 || height <= 0 || !pixels)
        return out;
    maxColours = std::clamp(maxColours, 1, 256);
    Octree tree(maxColours);
    for (int y = 0; y < height; ++y) {
        // pitch counts pixels, not bytes.
        const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x)
            tree.Add(row[x] & 0x00FFFFFFu);
    }
    std::vector<uint32_t> palette = tree.Palette();
    // Two leaves may round to the same colour: keep one of each.
    std::vector<uint32_t> unique;
    for (uint32_t c : palette)
        if (std::find(unique.begin(), unique.end(), c) == unique.end())
            unique.push_back(c);
    palette.swap(unique);

    // The palette holds at most maxColours <= 256 entries, so one byte per pixel suffices.
    std::vector<uint8_t> idx(static_cast<size_t>(width) * height);
    {
        NearestMap map(palette);
        // No masked colour equals this value, so the first pixel always gets a lookup; runs of
        // equal pixels reuse the previous index after that.
        uint32_t lastColour = 0xFFFFFFFFu;
        int last = 0;
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = pixels + static_cast<size_t>(y) * pitch;
            for (int x = 0; x < width; ++x) {
                const uint32_t c = row[x] & 0x00FFFFFFu;
                if (c != lastColour) {
                    last = map.Find(c);
                    lastColour = c;
                }
                idx[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(last);
            }
        }
    }
    // Keep only the entries some pixel uses, in their order; nearest entries stay
    // nearest when entries that no pixel chose are dropped.
    std::array<int, 256> remap;
    remap.fill(-1);
    std::array<bool, 256> used{};
    for (uint8_t i : idx)
        used[i] = true;
    for (size_t i = 0; i < palette.size(); ++i)
        if (used[i]) {
            remap[i] = static_cast<int>(out.palette.size());
            out.palette.push_back(palette[i]);
        }
    for (uint8_t& i : idx)
        i = static_cast<uint8_t>(remap[i]);
    out.indices = std::move(idx);
    return out;
}
