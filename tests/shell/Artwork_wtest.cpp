// The splash picture's layout: the subtitle stays clear of the aircraft.
#include "shell/Artwork.h"

#include <QPainter>
#include <gtest/gtest.h>

TEST(Artwork, EmblemBoundsHoldWhatIsDrawn)
{
    // Drawn alone on white, every painted pixel lies inside the bounds given for it.
    const QRectF box(20, 30, 160, 120);
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        DrawAircraftEmblem(p, box, QColor(245, 245, 245), QColor(220, 60, 40));
    }
    const QRect bounds = AircraftEmblemBounds(box).toAlignedRect();
    QRect painted;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                painted |= QRect(x, y, 1, 1);
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_TRUE(bounds.contains(painted)) << painted.x() << "," << painted.y() << " " << painted.width() << "x"
                                          << painted.height();
}

TEST(Artwork, SplashSubtitleClearsTheAircraft)
{
    const QRect subtitle = SplashSubtitleRect();
    const QRectF aircraft = SplashEmblemBounds();
    EXPECT_FALSE(subtitle.isEmpty());
    EXPECT_FALSE(QRectF(subtitle).intersects(aircraft));
    EXPECT_TRUE(QRect(0, 0, 603, 479).contains(subtitle));
}
