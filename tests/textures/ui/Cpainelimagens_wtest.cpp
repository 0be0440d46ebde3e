// The thumbnails panel: keyboard navigation, automatic sizing and the layout, the
// editing group and its mark, the order dialog, the thumbnail copies of the texture
// table's slots.
#include "textures/ui/Cpainelimagens.h"

#include "controls/QorSCrollBox.h"
#include "fixtures/ImageFixtures.h"
#include "support/TempDir.h"
#include "textures/TextureTable.h"
#include "textures/ui/SetOrdem.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A solid picture in RGB32, so its alpha is 255 everywhere.
QImage Picture(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A panel on a plain owner 400 pixels wide, with `count` textures of `side` pixels
// in slots 0 .. count - 1.
struct Panel {
    // Slot i gets a picture with red 10 * i and the name tex<i>.bmp. A single Organiza call then
    // gives every item its place before any check runs.
    explicit Panel(int count, int perLine = 3, int side = 512)
    {
        owner.resize(400, 300);
        panel = std::make_unique<CPainelImagens>(&owner, perLine, true, 64, 64);
        for (int i = 0; i < count; ++i)
            panel->Adiciona(i, Picture(side, side, QColor(10 * i, 0, 0)), "tex" + std::to_string(i) + ".bmp", false);
        panel->Organiza(false, -1);
    }
    // Reads the frame's Window colour, which the tests expect to be black for the selected item
    // and for no other.
    QColor FrameColour(int position) const
    {
        return panel->Item(position)->panel->palette().color(QPalette::Window);
    }
    QWidget owner;
    std::unique_ptr<CPainelImagens> panel;
};

// Lists the slot of every group entry, free ones included; DesagrupaTodas leaves free entries at
// -1, so the list has one element per entry, ten in these tests.
std::vector<int> GroupSlots(const CPainelImagens& p)
{
    std::vector<int> out;
    for (const GroupEntry& e : p.Group())
        out.push_back(e.slot);
    return out;
}

// Samples the centre pixel of the shown pixmap, and counts yellow or pure red there as the group
// mark. Panel pictures are (10 * i, 0, 0), which stays below a red of 255 for the panels of up to
// 12 items that use this check.
bool ShowsMark(const CImagem& item)
{
    const QImage shown = item.image->pixmap().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(255, 255, 0) ||
           shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(255, 0, 0);
}

TEST(ThumbnailKeys, NavigationWithThreePerLineAndSevenItems)
{
    struct Case {
        int key, from, to;
    };
    // With 7 items at 3 per line, the rows are 0-2, 3-5 and 6. Up wraps to the lowest item in the
    // same column: from 1 it lands on 4, because the third row has no column 1, and from 0 it
    // lands on 6. Down from the bottom of a column wraps to its top. Left and Right step through
    // positions and wrap at both ends. Any key other than the arrows, Home and End gives -1.
    const Case cases[] = {
        {Qt::Key_Up, 1, 4},    {Qt::Key_Up, 0, 6},    {Qt::Key_Up, 2, 5},    {Qt::Key_Up, 6, 3},
        {Qt::Key_Down, 5, 2},  {Qt::Key_Down, 4, 1},  {Qt::Key_Down, 6, 0},  {Qt::Key_Down, 0, 3},
        {Qt::Key_Right, 6, 0}, {Qt::Key_Right, 2, 3}, {Qt::Key_Left, 0, 6},  {Qt::Key_Left, 3, 2},
        {Qt::Key_Home, 5, 0},  {Qt::Key_End, 1, 6},   {Qt::Key_A, 1, -1},    {Qt::Key_PageDown, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NavigatePosition(c.key, c.from, 7, 3), c.to) << "key " << c.key << " from " << c.from;
    // One per line (and fewer counted as one): up and down step by one and wrap.
    EXPECT_EQ(NavigatePosition(Qt::Key_Up, 0, 4, 1), 3);
    EXPECT_EQ(NavigatePosition(Qt::Key_Down, 3, 4, 0), 0);
    // An empty panel: no key leads anywhere.
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End})
        EXPECT_EQ(NavigatePosition(key, -1, 0, 3), -1) << key;
}

TEST(ThumbnailKeys, KeysMoveTheFrameAndAnEmptyPanelIgnoresThem)
{
    Panel t(7);
    // Lays out with position 1 selected, so Up follows the table above and moves to 4.
    t.panel->Organiza(true, 1);
    t.panel->TeclaPressionada(Qt::Key_Up);
    EXPECT_EQ(t.panel->Selected(), 4);
    EXPECT_EQ(t.FrameColour(4), QColor(Qt::black));
    EXPECT_NE(t.FrameColour(1), QColor(Qt::black));
    // Slots equal positions in this panel, so TexturaSelecionada also gives 4.
    EXPECT_EQ(t.panel->TexturaSelecionada(), 4);

    Panel empty(0);
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End})
        empty.panel->TeclaPressionada(key);
    // With no items the selection stays at -1, and no key can change it.
    EXPECT_EQ(empty.panel->Selected(), -1);
    EXPECT_EQ(empty.panel->TexturaSelecionada(), -1);
}

TEST(ThumbnailLayout, AutomaticSizeAndPlaces)
{
    // Worked: 400 less a 3-pixel margin leaves 397. With 5 items at 3 per line each item gets 397
    // / 3 = 132 less a 3-pixel gap, which is 129; with 2 items it gets 397 / 2 = 198 less 3, which
    // is 195.
    EXPECT_EQ(AutoItemSize(400, 5, 3), 129);  // (397 / 3) - 3
    EXPECT_EQ(AutoItemSize(400, 2, 3), 195);  // fewer items than a line: they share it
    // No items counts as a single item per line: 397 - 3 = 394.
    EXPECT_EQ(AutoItemSize(400, 0, 3), 394);
    EXPECT_EQ(AutoItemSize(5, 4, 3), 1);      // never below one pixel

    Panel t(5);
    EXPECT_EQ(t.panel->ItemWidth(), 129);
    EXPECT_EQ(t.panel->ItemHeight(), 129);
    for (int k = 0; k < 5; ++k) {
        const QRect r = t.panel->Item(k)->panel->geometry();
        // Each place is the 3-pixel margin plus 132 per column or row, that is 129 for the item
        // and 3 for the gap; item 4, for example, sits at (135, 135).
        EXPECT_EQ(r, QRect(3 + (k % 3) * 132, 3 + (k / 3) * 132, 129, 129)) << k;
        // The picture is inset 3 pixels inside its frame on every side: 129 - 6 = 123.
        EXPECT_EQ(t.panel->Item(k)->image->geometry(), QRect(3, 3, 123, 123));
    }
    // Five items make two rows, so the content height is the top margin plus two row steps: 267.
    EXPECT_EQ(t.panel->ContentHeight(), 3 + 2 * 132);
    // Thumbnails per line: fewer than one counts as one.
    t.panel->SetPorLinha(0);
    EXPECT_EQ(t.panel->PerLine(), 1);
    // With one item per line, the whole 394 goes to a single item.
    EXPECT_EQ(t.panel->ItemWidth(), 394);
}

TEST(ThumbnailLayout, AddingWithoutLayoutStretchesEachItemOnce)
{
    Panel t(40, 3, 64);
    // The first layout stretches each of the 40 items once.
    EXPECT_EQ(t.panel->StretchCount(), 40);
    t.panel->Organiza(true, -1);  // the same size again: nothing to stretch
    EXPECT_EQ(t.panel->StretchCount(), 40);
    // A narrower owner changes the item size, so every item is stretched again, adding 40 to the
    // count.
    t.owner.resize(300, 300);
    t.panel->Organiza(true, -1);
    EXPECT_EQ(t.panel->StretchCount(), 80);
    EXPECT_EQ(t.panel->Selected(), -1);  // laid out with no item selected
}

TEST(ThumbnailLayout, TheScrollBoxTakesTheContentsHeight)
{
    TQorSCrollBox box;
    box.resize(257, 200);
    // The panel lives in the scroll box's content widget, and its layout sets that widget's size.
    CPainelImagens panel(box.widget(), 3, true, 64, 64);
    for (int i = 0; i < 7; ++i)
        panel.Adiciona(i, Picture(64, 64, Qt::red), "t", false);
    panel.Organiza(false, -1);
    EXPECT_EQ(box.widget()->height(), panel.ContentHeight());
    EXPECT_EQ(box.widget()->width(), box.ContentWidth());
    // The same formula as AutoItemSize, applied to the box's content width instead of an owner's
    // width.
    EXPECT_EQ(panel.ItemWidth(), (box.ContentWidth() - 3) / 3 - 3);
    // Shown, with the scroll bar the three rows need, every item is in sight sideways.
    box.show();
    // Processing events lets the box react to being shown before the scroll bar and the viewport
    // are read.
    QApplication::processEvents();
    EXPECT_TRUE(box.verticalScrollBar()->isVisible());
    // Even with the vertical bar taking some width, the viewport must still hold three items and
    // their gaps in a row.
    EXPECT_GE(box.viewport()->width(), 3 + 3 * (panel.ItemWidth() + 3));
    EXPECT_EQ(box.widget()->width(), box.ContentWidth());
}

TEST(ThumbnailGroup, ResultsAndOrder)
{
    Panel t(12);
    CPainelImagens& p = *t.panel;
    // Agrupa returns 0 when slot 0 joins the empty group, and 1 when that slot is already in it.
    EXPECT_EQ(p.Agrupa(0, 512, 512), 0);
    EXPECT_EQ(p.Agrupa(0, 512, 512), 1);
    EXPECT_EQ(p.Agrupa(256, 512, 512), 1);  // slots are told apart by their low 8 bits
    // A size other than the group's 512 x 512, in either dimension, gives 2, and slot 1 is not
    // added.
    EXPECT_EQ(p.Agrupa(1, 256, 256), 2);
    EXPECT_EQ(p.Agrupa(1, 512, 256), 2);
    for (int s = 1; s < 10; ++s)
        EXPECT_EQ(p.Agrupa(s, 512, 512), 0) << s;
    // The group holds ten entries. With slots 0 .. 9 in it, an eleventh slot gives 3 and slot 10
    // stays unmarked.
    EXPECT_EQ(p.Agrupa(10, 512, 512), 3);
    EXPECT_EQ(p.GroupCount(), 10);
    EXPECT_FALSE(p.Item(10)->grouped);

    // DesagrupaTodas frees every entry and clears each item's grouped flag.
    p.DesagrupaTodas();
    EXPECT_EQ(p.GroupCount(), 0);
    EXPECT_EQ(GroupSlots(p), std::vector<int>(10, -1));
    EXPECT_FALSE(p.Item(3)->grouped);

    // Ungrouping the first of three leaves the others in their order, the rest free;
    // the next Group fills entry 2.
    for (int s : {4, 5, 6})
        p.Agrupa(s, 512, 512);
    // Desagrupa returns 1 when it removes the slot and 0 when the slot is not in the group.
    EXPECT_EQ(p.Desagrupa(4), 1);
    EXPECT_EQ(p.Desagrupa(4), 0);
    EXPECT_EQ(GroupSlots(p), (std::vector<int>{5, 6, -1, -1, -1, -1, -1, -1, -1, -1}));
    // A freed entry compares equal to a default GroupEntry in all its fields, not only in its
    // slot.
    EXPECT_EQ(p.Group()[2], GroupEntry{});
    EXPECT_EQ(p.EstaAgrupada(4), 0);
    EXPECT_EQ(p.EstaAgrupada(5), 1);
    // The next Agrupa takes the first free entry, index 2, and stores the size it was given.
    EXPECT_EQ(p.Agrupa(7, 512, 512), 0);
    EXPECT_EQ(GroupSlots(p), (std::vector<int>{5, 6, 7, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ((p.Group()[2]), (GroupEntry{7, 512, 512}));
}

TEST(ThumbnailGroup, TheMarkFollowsTheGroup)
{
    Panel t(3);
    EXPECT_FALSE(ShowsMark(*t.panel->Item(1)));
    t.panel->Agrupa(1, 512, 512);
    EXPECT_TRUE(t.panel->Item(1)->grouped);
    // Agrupa sets the grouped flag and redraws the item's picture with the mark; the other items
    // keep their plain pictures.
    EXPECT_TRUE(ShowsMark(*t.panel->Item(1)));
    EXPECT_FALSE(ShowsMark(*t.panel->Item(0)));
    t.panel->Desagrupa(1);
    EXPECT_FALSE(ShowsMark(*t.panel->Item(1)));
}

// Runs `act` on the order dialog once it shows.
void WhenOrderDialogShows(const std::function<void(TSetOrder&)>& act)
{
    // singleShot with a delay of 0 holds act until the event loop next runs, which happens inside
    // the modal dialog that DefineOrdem opens. So this must be called before DefineOrdem, and act
    // then finds the dialog as the active modal widget.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<TSetOrder*>(QApplication::activeModalWidget());
        // A failing ASSERT here only returns from the lambda.
        ASSERT_NE(d, nullptr);
        act(*d);
    });
}

TEST(SetOrder, MovesWithOkAndCancelAndEnter)
{
    struct Case {
        const char* name;
        std::function<void(TSetOrder&)> act;
        bool ok;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"right on the first, OK",
         [](TSetOrder& d) {
             // Home selects the first thumbnail, slot 4, and BtnRight swaps it with its right
             // neighbour, giving 5, 4, 6; OK keeps that order.
             QTest::keyClick(d.painelOrdem, Qt::Key_Home);
             d.BtnRight->click();
             d.OK->click();
         },
         true, {5, 4, 6}},
        {"right on the first, Cancel",
         [](TSetOrder& d) {
             QTest::keyClick(d.painelOrdem, Qt::Key_Home);
             d.BtnRight->click();
             // Cancel drops the dialog's moves, so the group keeps 4, 5, 6 and DefineOrdem returns
             // false.
             d.Cancel->click();
         },
         false, {4, 5, 6}},
        {"left on the last twice, Enter",
         [](TSetOrder& d) {
             d.BtnLeft->click();  // the last added is selected when the dialog opens
             // The second move puts slot 6 first: 4, 5, 6 becomes 4, 6, 5 and then 6, 4, 5.
             d.BtnLeft->click();
             d.BtnLeft->click();  // already first: nothing
             // Return on the order panel acts as OK.
             QTest::keyClick(d.painelOrdem, Qt::Key_Return);
         },
         true, {6, 4, 5}},
        {"arrows move the selection, not the order; Escape",
         [](TSetOrder& d) {
             // Left from the last item, position 2, selects position 1 and keeps the focus on the
             // order panel; only the buttons change the order.
             QTest::keyClick(d.painelOrdem, Qt::Key_Left);
             EXPECT_EQ(d.Panel()->Selected(), 1);
             EXPECT_EQ(d.focusWidget(), d.painelOrdem);
             d.BtnRight->click();
             // Escape acts as Cancel and discards the BtnRight move.
             QTest::keyClick(d.painelOrdem, Qt::Key_Escape);
         },
         false, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        Panel t(7);
        // Every case starts from a fresh panel with slots 4, 5 and 6 grouped in that order.
        for (int s : {4, 5, 6})
            t.panel->Agrupa(s, 512, 512);
        std::vector<bool> marks;
        // Before acting, records whether each dialog thumbnail shows the group mark.
        WhenOrderDialogShows([&](TSetOrder& d) {
            for (int i = 0; i < d.Panel()->Count(); ++i)
                marks.push_back(ShowsMark(*d.Panel()->Item(i)));
            c.act(d);
        });
        // DefineOrdem returns true only when the dialog is accepted, and the group keeps its three
        // entries either way.
        EXPECT_EQ(t.panel->DefineOrdem(), c.ok) << c.name;
        std::vector<int> order = GroupSlots(*t.panel);
        // Only the first three of the ten entries are compared; the rest are free.
        order.resize(3);
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(marks, std::vector<bool>(3, true)) << c.name;
        EXPECT_EQ(t.panel->GroupCount(), 3);
    }
}

TEST(SetOrder, SizesForTheGroup)
{
    TSetOrder d;
    struct Case {
        int count, panelWidth, formWidth, okLeft, cancelLeft;
    };
    // The expected sizes fit a panel of 3 plus 67 per item: 70, 204 and 673. The form stays at 344
    // until the panel plus 20 exceeds it, giving 693 for ten items. OK sits 170 pixels and Cancel
    // 90 pixels from the form's right edge.
    for (const Case& c : {Case{1, 70, 344, 174, 254}, Case{3, 204, 344, 174, 254}, Case{10, 673, 693, 523, 603}}) {
        d.SizeFor(c.count);
        EXPECT_EQ(d.painelOrdem->width(), c.panelWidth) << c.count;
        EXPECT_EQ(d.width(), c.formWidth) << c.count;
        EXPECT_EQ(d.OK->x(), c.okLeft) << c.count;
        EXPECT_EQ(d.Cancel->x(), c.cancelLeft) << c.count;
        // At each size, Cancel's right edge stays inside the form.
        EXPECT_LE(d.Cancel->geometry().right(), d.width());
    }
    EXPECT_TRUE(d.OK->isDefault());
    EXPECT_EQ(d.windowTitle(), "Set Texture Order");
    // Without a group the dialog does not open.
    Panel t(2);
    EXPECT_FALSE(t.panel->DefineOrdem());
}

TEST(ThumbnailMouse, PressesDoubleClicksAndEnter)
{
    TQorSCrollBox box;
    box.resize(400, 300);
    // Slots start at 10 so that slot and position differ: position 2 is slot 12.
    CPainelImagens panel(box.widget(), 3, true, 64, 64);
    for (int i = 0; i < 3; ++i)
        panel.Adiciona(10 + i, Picture(64, 64, Qt::blue), "t", false);
    panel.Organiza(false, -1);
    std::vector<std::pair<QObject*, int>> edits;
    std::vector<std::tuple<QWidget*, Qt::MouseButton, QPoint>> presses;
    // Records the right presses that the panel passes on to the scroll box, with the widget and
    // the point it gives.
    box.OnMouseDown = [&](QWidget* s, Qt::MouseButton b, int x, int y) { presses.emplace_back(s, b, QPoint(x, y)); };

    // Double click with no edit callback: nothing (and no crash).
    QTest::mouseDClick(panel.Item(1)->image, Qt::LeftButton);
    panel.OnEdit = [&](QObject* s, int slot) { edits.emplace_back(s, slot); };

    // A right press on the picture at (5, 6) selects position 1 and is passed on to the box.
    QTest::mousePress(panel.Item(1)->image, Qt::RightButton, {}, QPoint(5, 6));
    EXPECT_EQ(panel.Selected(), 1);
    ASSERT_EQ(presses.size(), 1u);
    // The widget passed on is the item's frame, not its picture, and the point shifts by the
    // 3-pixel inset, so (5, 6) becomes (8, 9).
    EXPECT_EQ(std::get<0>(presses[0]), panel.Item(1)->panel.data());
    EXPECT_EQ(std::get<1>(presses[0]), Qt::RightButton);
    EXPECT_EQ(std::get<2>(presses[0]), QPoint(8, 9));  // in the frame's coordinates
    QTest::mouseRelease(panel.Item(1)->image, Qt::RightButton, {}, QPoint(5, 6));

    QTest::mousePress(panel.Item(2)->image, Qt::LeftButton);  // selects; only the right button goes on
    QTest::mouseRelease(panel.Item(2)->image, Qt::LeftButton);
    EXPECT_EQ(panel.Selected(), 2);
    EXPECT_EQ(presses.size(), 1u);

    // A double click edits the item under the mouse and passes its picture as the sender. Return
    // edits the selected item with a null sender. Both give slot 12.
    QTest::mouseDClick(panel.Item(2)->image, Qt::LeftButton);
    panel.TeclaPressionada(Qt::Key_Return);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0], std::make_pair(static_cast<QObject*>(panel.Item(2)->image.data()), 12));
    EXPECT_EQ(edits[1], std::make_pair(static_cast<QObject*>(nullptr), 12));
    EXPECT_EQ(panel.Selected(), 2);

    // A handler of its own takes the right press instead of the owner.
    std::vector<QPoint> own;
    // Once set, OnRightMouseDown takes right presses in place of the box's OnMouseDown; a press at
    // (1, 1) on the picture arrives as (4, 4) in the frame.
    panel.OnRightMouseDown = [&](QWidget*, int x, int y) { own.emplace_back(x, y); };
    QTest::mousePress(panel.Item(0)->image, Qt::RightButton, {}, QPoint(1, 1));
    EXPECT_EQ(own, std::vector<QPoint>{QPoint(4, 4)});
    EXPECT_EQ(presses.size(), 1u);
    // The frame's tooltip is the item's name with the edit hint on a second line.
    EXPECT_EQ(panel.Item(0)->panel->toolTip(), "t\n(double click to edit)");
}

TEST(ThumbnailBitmaps, OpaqueCopiesOfTheirOwn)
{
    // A picture already of the thumbnail's size, sharing a buffer that goes away, with
    // alpha 0 in places: the copy keeps the colour, opaque, in memory of its own.
    std::vector<uint32_t> pixels(128 * 128, 0x00336699u);
    pixels[0] = 0x80FF0000u;
    // This QImage wraps the vector's memory without copying it, so zeroing the vector afterwards
    // shows whether ThumbnailBitmap made its own copy.
    QImage shared(reinterpret_cast<const uchar*>(pixels.data()), 128, 128, 128 * 4, QImage::Format_RGB32);
    QImage copy = ThumbnailBitmap(shared);
    EXPECT_NE(copy.constBits(), shared.constBits());
    std::fill(pixels.begin(), pixels.end(), 0u);
    EXPECT_EQ(copy.pixel(5, 5), 0xFF336699u);
    // Pixel 0 was 0x80FF0000; the copy keeps the red and sets alpha to 255.
    EXPECT_EQ(copy.pixel(0, 0), 0xFFFF0000u);

    // A 2048 x 1024 picture is scaled to the fixed 128 x 128 thumbnail size. Smoothing may move
    // the green by one level, hence EXPECT_NEAR.
    const QImage big = ThumbnailBitmap(Picture(2048, 1024, QColor(0, 200, 0)));
    EXPECT_EQ(big.size(), QSize(128, 128));
    EXPECT_NEAR(qGreen(big.pixel(64, 64)), 200, 1);
    EXPECT_EQ(qAlpha(big.pixel(64, 64)), 255);
    // Even a null picture yields a 128 x 128 thumbnail.
    EXPECT_EQ(ThumbnailBitmap(QImage()).size(), QSize(128, 128));
}

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    // The ofstream is a temporary, closed at the end of the statement.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> Bmp32(int w, int h, uint32_t colour)
{
    fixtures::BmpSpec s;
    s.width = w;
    s.height = h;
    s.bpp = 32;
    // Every pixel gets the same 32-bit value, alpha included in the top byte.
    s.rows = fixtures::RowsFromPicture(std::vector<uint32_t>(size_t(w) * size_t(h), colour), w, h, 32);
    return fixtures::BuildBmp(s);
}

TEST(TableThumbnails, OnePerLoadedFileTextureAndRefreshed)
{
    TempDir dir;
    // The names on disk differ from the requests in letter case, and the table still finds both
    // files.
    WriteFile(dir / "Body.BMP", Bmp32(256, 128, 0xFF0000FFu));
    WriteFile(dir / "wing.bmp", Bmp32(64, 64, 0x00FF0000u));  // fully transparent: the thumbnail shows the colour
    TextureTable table;
    table.SetLookup({dir.path(), {}, {}});
    table.AddTexture({"body.bmp", std::nullopt, 0, false});
    table.AddTexture({"missing.bmp", std::nullopt, 1, false});
    table.AddTexture({"WING.BMP", std::nullopt, 2, false});
    auto env = Surface::Create(SurfaceFormat::Argb32, 16, 16);
    // The environment surface takes a fourth slot but gets no thumbnail: the panel below holds
    // only three items.
    table.AddEnvironment(*env);
    ASSERT_EQ(table.TextureCount(), 4);

    QWidget owner;
    owner.resize(400, 300);
    CPainelImagens panel(&owner, 3, true, 64, 64);
    // TextureThumbnails is the panel that RefreshTextureThumbnail updates; it is set here and
    // cleared before the test ends.
    TextureThumbnails = &panel;
    AddTextureThumbnails(panel, table);
    EXPECT_EQ(panel.Selected(), -1);
    EXPECT_EQ(panel.StretchCount(), 0);  // not laid out: the open does that once
    // The texture that did not load keeps its place, marked, under its name.
    ASSERT_EQ(panel.Count(), 3);
    EXPECT_EQ(panel.Item(0)->slot_, 0);
    EXPECT_EQ(panel.Item(1)->slot_, 1);
    EXPECT_EQ(panel.Item(2)->slot_, 2);
    EXPECT_FALSE(panel.Item(0)->failed);
    EXPECT_TRUE(panel.Item(1)->failed);
    EXPECT_FALSE(panel.Item(2)->failed);
    EXPECT_EQ(panel.Item(1)->name, "missing.bmp");
    EXPECT_EQ(panel.Item(0)->name, table.Slot(0)->ThumbName);
    // Width and height are the texture's own 256 x 128, not the thumbnail's size.
    EXPECT_EQ(std::make_pair(panel.Item(0)->width, panel.Item(0)->height), std::make_pair(256, 128));
    // Samples the centre of the 128 x 128 thumbnail.
    EXPECT_EQ(panel.Item(0)->bitmap.pixel(64, 64), 0xFF0000FFu);
    EXPECT_EQ(panel.Item(2)->bitmap.pixel(64, 64), 0xFFFF0000u);

    // The editor changed slot 0: its thumbnail follows.
    std::fill_n(table.Slot(0)->SystemSurface->pixels32(), 256 * 128, 0xFF00FF00u);
    RefreshTextureThumbnail(table, 0);
    EXPECT_EQ(panel.Item(0)->bitmap.pixel(64, 64), 0xFF00FF00u);
    const QImage failedMark = panel.Item(1)->bitmap;
    RefreshTextureThumbnail(table, 1);  // no picture: the mark stays
    EXPECT_EQ(panel.Item(1)->bitmap, failedMark);
    TextureThumbnails = nullptr;
    // With no panel set, the refresh is still called and has to return.
    RefreshTextureThumbnail(table, 0);
}

TEST(TableThumbnails, TheGlobalIsClearedWhenItsPanelGoes)
{
    QWidget owner;
    TextureThumbnails = new CPainelImagens(&owner, 3, true, 64, 64);
    TextureThumbnails->Adiciona(0, Picture(8, 8, Qt::red), "a", true);
    // Adding one item gives the owner exactly one child.
    EXPECT_EQ(owner.children().size(), 1);
    // Deleting the panel resets the global to null, removes its child widget from the owner, and
    // drops the owner's painelImagens property.
    delete TextureThumbnails;
    EXPECT_EQ(TextureThumbnails, nullptr);
    EXPECT_TRUE(owner.children().isEmpty());
    EXPECT_FALSE(owner.property("painelImagens").isValid());

    // The window that held the panel closed first: the panel object still goes quietly.
    auto* gone = new QWidget;
    auto* panel = new CPainelImagens(gone, 3, true, 64, 64);
    panel->Adiciona(0, Picture(8, 8, Qt::red), "a", true);
    // The owner goes first and takes its child widgets with it; a layout, a key press and the
    // deletion on the panel must still go through.
    delete gone;
    panel->Organiza(true, 0);
    panel->TeclaPressionada(Qt::Key_Right);
    delete panel;
}

}  // namespace
