/*
 * Tests that scanning an aircraft folder fills a tree widget and the global AircraftList, that a
 * second scan is refused while one runs, that a right click selects, the loading window's layout
 * and progress, and the conversion of configuration text. Dump turns a tree into one string so
 * that a whole tree can be checked with a single comparison.
 */
#include "shell/AircraftTree.h"

#include "fixtures/AircraftTree.h"
#include "shell/LoadingWnd.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Writes the item text, then its aircraft index in parentheses if it is not negative, then its
// children in braces separated by spaces. For example, a node "A" with leaves v0 (index 0) and v1
// (index 1) dumps as A{v0(0) v1(1)}.
std::string Dump(QTreeWidgetItem* item)
{
    std::string s = item->text(0).toStdString();
    if (AircraftIndexOf(item) >= 0)
        s += "(" + std::to_string(AircraftIndexOf(item)) + ")";
    if (item->childCount()) {
        s += "{";
        for (int i = 0; i < item->childCount(); ++i)
            s += (i ? " " : "") + Dump(item->child(i));
        s += "}";
    }
    return s;
}

std::string Dump(QTreeWidget& t)
{
    std::string s;
    for (int i = 0; i < t.topLevelItemCount(); ++i)
        s += (i ? " " : "") + Dump(t.topLevelItem(i));
    return s;
}

TEST(AircraftTree, ScanFillsTheTreeAndTheList)
{
    TempDir dir;
    fixtures::WriteStockAircraft(dir / "fsx/SimObjects/Airplanes/jet", fixtures::MakeStockAircraft("Jet", 2));
    auto b = fixtures::MakeStockAircraft("Beech", 1);
    b.manufacturer = "beech";
    b.type = "Baron";
    b.variations[0].uiVariation = "Caf\xe9";  // Latin-1 text in the file
    fixtures::WriteStockAircraft(dir / "fsx/SimObjects/Airplanes/baron", b);

    QTreeWidget tree;
    PrepareAircraftTree(&tree);
    TLoadingWndZeltan wait;
    ASSERT_TRUE(ScanAircraft(&tree, (dir / "fsx").string(), true, false, &wait));
    EXPECT_TRUE(tree.isEnabled());
    EXPECT_FALSE(wait.isVisible());
    // Manufacturer and type form one node under Airplanes, and Rotorcraft appears even though it
    // is empty. The Latin-1 name comes back as UTF-8, and each leaf's number is its position in
    // AircraftList.
    EXPECT_EQ(Dump(tree), "Airplanes{beech Baron{Caf\xc3\xa9(0)} Demo Aircraft Co. Demo Jet{Demo Air(1) Tintora Express(2)}} Rotorcraft");
    ASSERT_TRUE(AircraftList);
    ASSERT_EQ(AircraftList->size(), 3u);
    EXPECT_EQ((*AircraftList)[2]->Title, "Jet 1");
    // This is the second variation of the second aircraft. Leaves carry a state image and cannot
    // be edited, while group nodes have neither an index nor a state image.
    QTreeWidgetItem* v = tree.topLevelItem(0)->child(1)->child(1);
    EXPECT_EQ(v->data(0, kStateImageRole).toInt(), 1);
    EXPECT_FALSE(v->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(AircraftIndexOf(tree.topLevelItem(0)), -1);
    EXPECT_FALSE(tree.topLevelItem(0)->data(0, kStateImageRole).isValid());

    // A rescan in the older layout of the same folder finds nothing and frees the list.
    ASSERT_TRUE(ScanAircraft(&tree, (dir / "fsx").string(), false, false, nullptr));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_TRUE(AircraftList && AircraftList->empty());
    FreeAircraftList();
    EXPECT_FALSE(AircraftList);
}

TEST(AircraftTree, NoSecondScanWhileTheWaitWindowShows)
{
    TempDir dir;
    fixtures::WriteStockAircraft(dir / "fs9/Aircraft/jet", fixtures::MakeStockAircraft("Jet", 1));
    QTreeWidget tree;
    TLoadingWndZeltan wait;
    int nested = -1;
    bool disabledDuring = false;
    // The zero-delay timer must fire while the outer scan processes events. At that point it
    // records whether the tree was disabled or the wait window shown, and its nested scan must be
    // refused with false.
    QTimer::singleShot(0, [&] {
        disabledDuring = !tree.isEnabled() || wait.isVisible();
        nested = ScanAircraft(&tree, (dir / "fs9").string(), false, false, &wait) ? 1 : 0;
    });
    ASSERT_TRUE(ScanAircraft(&tree, (dir / "fs9").string(), false, false, &wait));
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(disabledDuring);
    EXPECT_FALSE(AircraftScanRunning());
    EXPECT_EQ(Dump(tree), "Demo Aircraft Co. Demo Jet{Demo Air(0)}");
}

TEST(AircraftTree, RightClickSelects)
{
    QTreeWidget tree;
    PrepareAircraftTree(&tree);
    // Each entry gives its text, its aircraft index and its children. The tree is expanded, sized
    // and shown so that the child has an on-screen rectangle to press on.
    FillAircraftTree(&tree, {{"A", -1, {{"v0", 0, {}}, {"v1", 1, {}}}}});
    tree.expandAll();
    tree.resize(200, 200);
    tree.show();
    QTreeWidgetItem* v1 = tree.topLevelItem(0)->child(1);
    QPoint at = tree.visualItemRect(v1).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, tree.viewport()->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &press);
    EXPECT_EQ(tree.currentItem(), v1);
}

TEST(LoadingWnd, LayoutAndProgress)
{
    TLoadingWndZeltan w;
    EXPECT_EQ(w.size(), QSize(342, 49));
    EXPECT_FALSE(w.GroupBox1->isEnabled());
    EXPECT_EQ(w.polygon->minimum(), 0);
    EXPECT_EQ(w.polygon->maximum(), 100);
    EXPECT_FALSE(w.isModal());
    w.Begin("Saving...");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Saving...");
    // SetProgress clamps to the bar's 0 to 100 range, so 140 shows as 100 and -3 shows as 0.
    w.SetProgress(140);
    EXPECT_EQ(w.polygon->value(), 100);
    w.SetProgress(-3);
    EXPECT_EQ(w.polygon->value(), 0);
    w.close();
}

TEST(CfgText, EncodingRoundTrip)
{
    // Decoding accepts both the single-byte form and the UTF-8 form of the same text and gives the
    // same string for each.
    EXPECT_EQ(DecodeCfgText("Caf\xe9"), QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(DecodeCfgText("Caf\xc3\xa9"), QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(DecodeCfgText("\x80 \x93q\x94"), QString::fromUtf8("\xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d"));
    QChar bad;
    EXPECT_EQ(EncodeCfgText(QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac \xc5\x92"), false, &bad), "Caf\xe9 \x80 \x8c");
    EXPECT_TRUE(bad.isNull());
    // Each character with no single-byte form becomes '?', and bad holds the first of them.
    EXPECT_EQ(EncodeCfgText(QString::fromUtf8("A\xc4\x9f\xe4\xb8\xad"), false, &bad), "A??");
    EXPECT_EQ(bad, QChar(0x011F));
    EXPECT_EQ(EncodeCfgText(QString::fromUtf8("Caf\xc3\xa9"), true), "Caf\xc3\xa9");
}

}  // namespace
