/*
 * Checks how TEdMapa turns points and rectangles, given over images laid side by side along x,
 * into rectangles for each image, grown by a margin and clipped to that image. TwoImages builds a
 * map of two 256-pixel images. Each test maps shapes, then reads the pieces back per image with
 * QuantosRetangulos and Retangulo, or all of them at once with Regiao.
 */
#include "editor/engine/Eg_mapa.h"

#include <gtest/gtest.h>

namespace {

TEdMapa TwoImages()
{
    TEdMapa m;
    m.SetNumImagens(2);
    m.SetLarguraImagem(256);
    m.SetAlturaImagem(256);
    m.SetQuadriculaX(32);
    m.SetQuadriculaY(32);
    m.SetTransfere(ttRetangulo);
    return m;
}

TEST(EdMapa, SplitsOverTheImagesWithTheMargin)
{
    struct Case {
        const char* name;
        TRect mapped;
        std::vector<TRect> image0, image1;
    } cases[] = {
        {"across the seam", {200, 10, 300, 20}, {{199, 9, 256, 21}}, {{0, 9, 45, 21}}},
        {"reversed", {300, 20, 200, 10}, {{199, 9, 256, 21}}, {{0, 9, 45, 21}}},
        {"point", {10, 10, 10, 10}, {{9, 9, 11, 11}}, {}},
        {"clipped at the top left", {-5, -5, 3, 3}, {{0, 0, 4, 4}}, {}},
        {"clipped at the bottom right", {500, 250, 600, 300}, {}, {{243, 249, 256, 256}}},
        // Ending on the seam leaves an empty piece in the next image; it copies nothing.
        {"ending on the seam", {100, 0, 255, 5}, {{99, 0, 256, 6}}, {{0, 0, 0, 6}}},
        {"outside", {-50, -50, -10, -10}, {}, {}},
    };
    // Worked case: "across the seam" grows 200..300 by one pixel to 199..301. Image 0 keeps
    // 199..256, and image 1, which starts at x 256, gets 0..45.
    for (const auto& c : cases) {
        TEdMapa m = TwoImages();
        m.Mapeia(c.mapped);
        const std::vector<TRect>* want[] = {&c.image0, &c.image1};
        for (int32_t i = 0; i < 2; ++i) {
            ASSERT_EQ(m.QuantosRetangulos(i), int32_t(want[i]->size())) << c.name << " image " << i;
            for (int32_t k = 0; k < m.QuantosRetangulos(i); ++k)
                EXPECT_EQ(m.Retangulo(i, k), (*want[i])[size_t(k)]) << c.name << " image " << i;
        }
    }
}

TEST(EdMapa, FormsIndicesAndClearing)
{
    TEdMapa m = TwoImages();
    // Without SetInflar the margin is one pixel, so point 10,10 becomes 9..11. The two points
    // given in reverse order give their normalized box, 19..41 by 29..51.
    m.Mapeia(TPoint{10, 10});
    m.Mapeia(TPoint{40, 30}, TPoint{20, 50});
    m.SetInflar(5);  // a margin persists for later mappings
    m.Mapeia(TPoint{100, 100});
    EXPECT_EQ(m.QuantosRetangulos(0), 3);
    EXPECT_EQ(m.Retangulo(0, 0), (TRect{9, 9, 11, 11}));
    EXPECT_EQ(m.Retangulo(0, 1), (TRect{19, 29, 41, 51}));
    EXPECT_EQ(m.Retangulo(0, 2), (TRect{95, 95, 105, 105}));
    // Image or rectangle indices out of range give zero and an empty rectangle rather than
    // failing.
    for (int32_t bad : {-1, 2})
        EXPECT_EQ(m.QuantosRetangulos(bad), 0);
    EXPECT_EQ(m.Retangulo(0, 3), (TRect{}));
    EXPECT_EQ(m.Retangulo(2, 0), (TRect{}));
    m.Limpa();
    EXPECT_EQ(m.QuantosRetangulos(0), 0);
    EXPECT_EQ(m.Retangulo(0, 0), (TRect{}));
    EXPECT_FALSE(m.TemRegiao());
}

TEST(EdMapa, RegionCoversEverythingMappedSinceClearing)
{
    TEdMapa m = TwoImages();
    m.Mapeia(TPoint{10, 10});
    m.Mapeia(TRect{200, 100, 300, 120});
    const QRegion r = m.Regiao();
    EXPECT_TRUE(r.contains(QPoint(9, 9)));      // the first mapping is still covered
    // The margin carries the right and bottom edges to 301 and 121, exclusive, so 300,120 is
    // inside and 301,120 is not.
    EXPECT_TRUE(r.contains(QPoint(300, 120)));  // the margin's last pixel
    EXPECT_FALSE(r.contains(QPoint(301, 120)));
    EXPECT_FALSE(r.contains(QPoint(11, 11)));
}

TEST(EdMapa, SizesThatAreNoMultipleOfTheCellStillMap)
{
    TEdMapa m;
    m.SetNumImagens(1);
    m.SetLarguraImagem(16);
    m.SetAlturaImagem(16);
    m.SetQuadriculaX(32);
    m.SetQuadriculaY(32);
    m.SetTransfere(ttRetangulo);
    // A 16-pixel image under a 32-pixel grid: the box is clipped to the image size, not to a whole
    // cell.
    m.Mapeia(TRect{0, 0, 16, 16});
    ASSERT_EQ(m.QuantosRetangulos(0), 1);
    EXPECT_EQ(m.Retangulo(0, 0), (TRect{0, 0, 16, 16}));
}

}  // namespace
