/*
 * Drives the program as a user would, for tests that paint a texture, save it and open it again.
 * The Journey constructor builds a demo aircraft in a test simulator folder, with the fuselage
 * texture made by the case. It saves a configuration and starts the main window and forms the way
 * the program does. Its methods click the tree, open the editor, draw with the pencil, save by
 * menu, key or button, and close the aircraft. ComparePaint and DxtBmpChangedBlocks judge the
 * reread picture and the file bytes in 4x4 blocks. RunPaintSaveReopen chains these in a fixed
 * order for one case and save route.
 */
#include "platform/AsciiCase.h"
#include "Journey.h"

#include "editor/engine/Eg_tipos.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"
#include "fixtures/AircraftTree.h"
#include "fixtures/BglAsm.h"
#include "fixtures/ImageFixtures.h"
#include "fixtures/MdlxWriter.h"
#include "model3d/filezeltan.h"
#include "model3d/ui/SceneViews.h"
#include "model3d/ui/Visual3dStandIn.h"
#include "platform/AtomicFile.h"
#include "shell/Forms.h"
#include "shell/MainWindow.h"
#include "shell/Splash.h"
#include "shell/core/Config.h"
#include "textures/Bmpdxt.h"
#include "textures/TextureTable.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace fs = std::filesystem;

namespace journey {

namespace {

// Must match the manufacturer and type the constructor gives the demo aircraft, since
// VariationNode finds the node by this exact text.
const char* const kAircraftNode = "Tintora Aero Demo Prop";

// A failed read is reported as a test failure, and whatever out holds is returned.
std::vector<uint8_t> Bytes(const fs::path& p)
{
    std::vector<uint8_t> out;
    const Result r = ReadWholeFile(p, out);
    EXPECT_TRUE(r.ok) << r.error;
    return out;
}

// Several rounds let work queued by a click, such as zero-delay timers and the events they post,
// run before the next check.
void Settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

// A smooth opaque gradient, so paint that moves or is lost shows up. Red rises with x from 70,
// green falls with y from 200, and blue rises with x+y from 110. For side 64, pixel (32, 0) gives
// r=145, g=200 and b=110+1920/128=125.
std::vector<uint32_t> StartPicture(int side)
{
    std::vector<uint32_t> p(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const uint32_t r = uint32_t(70 + (x * 150) / side), g = uint32_t(200 - (y * 150) / side),
                           b = uint32_t(110 + ((x + y) * 60) / (2 * side));
            p[size_t(y) * size_t(side) + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return p;
}

// The "?" covers values outside the three enumerators.
const char* SaveByName(SaveBy how)
{
    switch (how) {
    case SaveBy::Menu: return "File > Save";
    case SaveBy::CtrlS: return "Ctrl+S";
    case SaveBy::FileBarButton: return "the File bar's Save";
    }
    return "?";
}

// Returns the (bx, by) picture blocks whose DXT bytes differ between two files of the same
// picture.
std::set<std::pair<int, int>> DxtBmpChangedBlocks(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                                  int side, bool topDown, int blockBytes)
{
    std::set<std::pair<int, int>> changed;
    // One DXT block per 4x4 pixels, so side 64 gives 16 by 16 blocks.
    const int blocks = side / 4;
    constexpr size_t kData = 74;
    // Files of different size, or too short to hold every block, count as all blocks changed. This
    // makes the caller's check fail instead of reading past the end.
    if (before.size() != after.size() || before.size() < kData + size_t(blocks * blocks * blockBytes)) {
        for (int by = 0; by < blocks; ++by)
            for (int bx = 0; bx < blocks; ++bx)
                changed.insert({bx, by});
        return changed;
    }
    for (int fileRow = 0; fileRow < blocks; ++fileRow)
        for (int bx = 0; bx < blocks; ++bx) {
            // Blocks lie row by row from offset kData. With 16 blocks per row and 8-byte blocks,
            // file row 2 and column 3 start at 74+35*8=354.
            const size_t at = kData + size_t(fileRow * blocks + bx) * size_t(blockBytes);
            if (std::memcmp(before.data() + at, after.data() + at, size_t(blockBytes)) != 0)
                changed.insert({bx, topDown ? fileRow : blocks - 1 - fileRow});
        }
    if (!std::equal(before.begin(), before.begin() + kData, after.begin()))
        changed.insert({-1, -1});  // the header
    return changed;
}

// The layout is added to the label, so the trace tells the two runs of a case apart.
JourneyCase CaseOf(const std::string& label, bool newer, std::string modelName, std::string fileName)
{
    JourneyCase c;
    c.label = label + (newer ? " (newer layout)" : " (older layout)");
    c.newer = newer;
    c.modelName = std::move(modelName);
    c.fileName = std::move(fileName);
    return c;
}

JourneyCase DxtBmpCase(const std::string& label, int kind, bool newer)
{
    // The file in other letter case than the model names it.
    JourneyCase c = CaseOf(label, newer, "Demo_Fuselage.bmp", "demo_fuselage.bmp");
    const auto k = TextureFormatKind(kind);
    // Puts the picture into a 32-bit surface, writes it as a DXT texture in a test folder and
    // returns the file's bytes. The picture must hold side*side pixels for the copy.
    c.build = [k](const std::vector<uint32_t>& picture, int side, bool topDown) {
        auto surface = Surface::Create(SurfaceFormat::Argb32, side, side);
        std::memcpy(surface->bits(), picture.data(), picture.size() * 4);
        TempDir dir;
        const Result r = WriteDxtTexture(dir / "t.bmp", k, *surface, 0, topDown);
        EXPECT_TRUE(r.ok) << r.error;
        return Bytes(dir / "t.bmp");
    };
    // DXT1 blocks take 8 bytes; other kinds take 16.
    const int blockBytes = k == kKindDxt1 ? 8 : 16;
    c.changedBlocks = [blockBytes](const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int side,
                                   bool topDown) { return DxtBmpChangedBlocks(before, after, side, topDown, blockBytes); };
    return c;
}

// An empty picture when the slot has no system surface; callers test this with empty().
Picture PictureOf(const TextureSlot& slot)
{
    Picture p;
    if (!slot.SystemSurface)
        return p;
    const Surface& s = *slot.SystemSurface;
    p.width = s.width();
    p.height = s.height();
    p.pixels.assign(s.pixels32(), s.pixels32() + size_t(p.width) * size_t(p.height));
    return p;
}

// The largest absolute difference over the four 8-bit channels, alpha included. For 0xFF102030 and
// 0xFF0F2540 the differences are 16, 5, 1 and 0, so the result is 16.
int ChannelDistance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

// ---- the running program ----

Journey::Journey(JourneyCase c) : case_(std::move(c))
{
    // The same global reset as a fresh program start, so one journey leaves nothing for the next.
    ShellHooks = {};
    AircraftOpen = false;
    ResetTerminateRequest();
    Visual3dStandIn::Journal().clear();
    Visual3dStandIn::Install({});

    // The demo aircraft: its model names five textures; the fuselage is the case's file.
    fixtures::StockAircraft a = fixtures::MakeStockAircraft("Demo Prop", 2);
    a.manufacturer = "Tintora Aero";
    a.type = "Demo Prop";
    a.modelName = "demoprop";
    a.texturesPerVariation = 0;
    // The newer layout keeps aircraft under SimObjects/Airplanes and the older under Aircraft, the
    // folders that tell the layouts apart.
    aircraftFolder_ = case_.newer ? sim_ / "SimObjects" / "Airplanes" / "Demo Prop" : sim_ / "Aircraft" / "Demo Prop";
    fixtures::WriteStockAircraft(aircraftFolder_, a);
    AircraftTextureNames names;
    names.fuselage = case_.modelName;
    // The model names the fuselage by case_.modelName, which can differ in letter case from the
    // file actually written.
    const std::vector<uint8_t> model = case_.newer ? BuildMdlx(MakeAircraftMdlx(names)) : MakeAircraftBgl(names);
    fixtures::WriteFile(aircraftFolder_ / "model" / "demoprop.mdl", model);
    // The texture is built once and written to both variations. Top-down is passed as the layout
    // flag, so newer-layout files are top-down.
    const std::vector<uint8_t> texture = case_.build(StartPicture(case_.side), case_.side, case_.newer);
    for (int v = 0; v < 2; ++v) {
        fixtures::WriteFile(TextureFile(v), texture);
        // The model's other four names get small BMP files, so every texture it names is found.
        for (const char* other : {"demo_fuselage_l.bmp", "demo_wings.bmp", "demo_tail.bmp", "demo_prop.bmp"})
            fixtures::WriteFile(TextureFolder(v) / other, fixtures::TinyBmp(8, 8, 200, 40, 40));
    }
    fs::create_directories(sim_ / "Texture");
    // Lets a case add or change files before the program first looks at the folder.
    if (case_.arrange)
        case_.arrange(aircraftFolder_, sim_.path());

    // The configuration is saved to disk, then the in-memory copy is reset and marked unloaded, so
    // the program reads it back as at a real start.
    Config = DefaultConfig();
    Config.FsPath = sim_.path().string();
    Config.FsxLayout = case_.newer ? 1 : 0;
    EXPECT_TRUE(SaveConfiguration().ok);
    Config = DefaultConfig();
    ConfigLoaded = false;

    // As the program starts: the main window, then its forms, then its first show.
    MainWindow = new TMainWindow(MainWindowOptions{0, 0});
    EXPECT_TRUE(MainWindow->FormCreate());
    CreateStartupForms();
    MainWindow->resize(1200, 900);
    MainWindow->show();
    MainWindow->FormShow();
    Settle();
    // Boxes from the start are dropped, so TakeMessages reports only what later steps showed.
    messages_.boxes.clear();
}

// Closes the editor first, while the main window it is wired to still exists, then tears down the
// forms, the window, the splash and the globals.
Journey::~Journey()
{
    if (Editor && Editor->isVisible())
        Editor->close();
    DestroyStartupForms();
    delete MainWindow;
    MainWindow = nullptr;
    FreeSplashWindow();
    SetVisual3dFactory({});
    AircraftOpen = false;
    ResetTerminateRequest();
}

TMainWindow& Journey::Window() const { return *MainWindow; }

fs::path Journey::TextureFolder(int variation) const
{
    // Variation 0 uses folder "texture"; variation n uses "texture.n".
    return aircraftFolder_ / (variation == 0 ? std::string("texture") : "texture." + std::to_string(variation));
}

fs::path Journey::TextureFile(int variation) const { return TextureFolder(variation) / case_.fileName; }

// Variation n is the nth child of the aircraft node. The result is null when the node is missing
// or has too few children.
QTreeWidgetItem* Journey::VariationNode(int n) const
{
    const auto found = Window().AExplorer->findItems(kAircraftNode, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty() || n >= found.first()->childCount())
        return nullptr;
    return found.first()->child(n);
}

// Expands every ancestor and scrolls to the item, so it has a visible rectangle to click. It then
// settles longer than usual after the click.
void Journey::Click(QTreeWidgetItem* node)
{
    QTreeWidget* tree = Window().AExplorer;
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->scrollToItem(node);
    Settle();
    const QPoint at = tree->visualItemRect(node).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Settle(10);
}

bool Journey::OpenVariation(int n)
{
    // The aircraft tree lives on the Aircraft page.
    QTabBar* tabs = Window().Tab->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
    QTreeWidgetItem* node = VariationNode(n);
    EXPECT_NE(node, nullptr) << "variation " << n << " is not in the tree";
    if (!node)
        return false;
    // A click on the node that is selected already changes nothing (as after File >
    // Close): the user clicks the aircraft first, then the variation.
    if (Window().AExplorer->currentItem() == node)
        Click(node->parent());
    Click(node);
    // Success is read from the global AircraftOpen flag, not from the tree.
    return AircraftOpen;
}

// The path the program's lookup gives for the model's texture name: the file an open would read.
fs::path Journey::FoundFile() const
{
    return FindTexture(AircraftTextures.Lookup(), case_.modelName);
}

// The slot whose thumbnail name equals that path, skipping the environment slot and failed slots;
// -1 when none matches.
int Journey::FuselageSlot() const
{
    const fs::path found = FoundFile();
    for (int s = 0; s < AircraftTextures.TextureCount(); ++s) {
        const TextureSlot* slot = AircraftTextures.Slot(s);
        if (s != AircraftTextures.EnvSlot() && slot && !slot->Failed && fs::path(slot->ThumbName) == found)
            return s;
    }
    return -1;
}

Picture Journey::Shown() const
{
    // An empty picture when Slot returns null.
    const TextureSlot* s = AircraftTextures.Slot(FuselageSlot());
    return s ? PictureOf(*s) : Picture{};
}

// Goes to the second page, clicks the fuselage thumbnail and uses the thumbnail menu's Edit. The
// result is true only when texture editing is on and the editor is visible.
bool Journey::EditFuselage()
{
    const int slot = FuselageSlot();
    if (slot < 0 || !TextureThumbnails)
        return false;
    QTabBar* tabs = Window().Tab->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    Settle();
    const CImagem* item = TextureThumbnails->ItemDaTextura(slot);
    if (!item || !item->image)
        return false;
    QTest::mouseClick(item->image, Qt::LeftButton, Qt::NoModifier, item->image->rect().center());
    Settle();
    EXPECT_EQ(TextureThumbnails->TexturaSelecionada(), slot) << "the click selects the thumbnail";
    // The thumbnail menu's own Edit command.
    Window().TexturesMenu().Edit1->trigger();
    Settle();
    return Window().TextureEdit().Editing() && Editor && Editor->isVisible();
}

void Journey::Stroke(const std::vector<std::pair<int, int>>& path)
{
    ASSERT_TRUE(Editor && Editor->isVisible());
    QAbstractButton* pencil = Editor->GrupoFerramentas->button(tfPencil);
    ASSERT_NE(pencil, nullptr);
    if (!pencil->isChecked())  // a second click would put the tool down again
        QTest::mouseClick(pencil, Qt::LeftButton);
    EXPECT_TRUE(pencil->isChecked());
    TCanvasScrollBox& area = *Editor->EdArea;
    // Adds the image's position in the view to each point, with no scaling, and sends the event
    // straight to the viewport.
    auto send = [&area](QEvent::Type t, std::pair<int, int> p, Qt::MouseButton b, Qt::MouseButtons held) {
        const QPoint at = QPoint(p.first, p.second) + QPoint(area.Vista().PosicaoImagem.X, area.Vista().PosicaoImagem.Y);
        QMouseEvent e(t, at, area.viewport()->mapToGlobal(at), b, held, Qt::NoModifier);
        QApplication::sendEvent(area.viewport(), &e);
    };
    // A move first, so the tool knows where the pointer is. Then a press, moves with the left
    // button held, and a release at the last point. The path must not be empty.
    send(QEvent::MouseMove, path.front(), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton);
    for (size_t i = 1; i < path.size(); ++i)
        send(QEvent::MouseMove, path[i], Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
    Settle();
}

// Draws a zigzag, one stroke across each row, alternating direction. Scribble(2, 21, 1, 6) goes 2
// to 21 on row 1, 21 to 2 on row 2, and so on: 12 points.
void Journey::Scribble(int x0, int x1, int y0, int y1)
{
    std::vector<std::pair<int, int>> path;
    for (int y = y0; y <= y1; ++y) {
        path.push_back({(y - y0) % 2 ? x1 : x0, y});
        path.push_back({(y - y0) % 2 ? x0 : x1, y});
    }
    Stroke(path);
}

void Journey::CloseEditor()
{
    if (Editor)
        Editor->close();
    Settle();
}

// The answer is queued before the save, so the question finds it. An answer still queued
// afterwards means no question was asked; this fails the test and is cleared so it cannot answer a
// later box.
void Journey::Save(SaveBy how, bool yes)
{
    messages_.answers.push_back(yes ? mrYes : mrNo);
    TMainWindow& w = Window();
    switch (how) {
    case SaveBy::Menu:
        EXPECT_TRUE(w.Save->isEnabled());
        w.Save->trigger();
        break;
    case SaveBy::CtrlS:
        w.activateWindow();
        // The shortcut only reaches an active window, so the key is sent after waiting for
        // activation.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        break;
    case SaveBy::FileBarButton: {
        QWidget* button = w.FileBar->widgetForAction(w.SaveFile);
        EXPECT_NE(button, nullptr);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        break;
    }
    }
    Settle();
    // The answer was taken by the question, or the save never asked.
    if (!messages_.answers.empty()) {
        ADD_FAILURE() << SaveByName(how) << " asked nothing";
        messages_.answers.clear();
    }
}

// Unlike Save, an unused answer here is not a failure; it is simply cleared.
void Journey::CloseAircraft(int answer)
{
    messages_.answers.push_back(answer);
    Window().MainClose->trigger();
    Settle();
    messages_.answers.clear();
}

// Hands over the recorded boxes and leaves the list empty.
std::vector<RecordedMessage> Journey::TakeMessages() { return std::exchange(messages_.boxes, {}); }

// Loads the texture again into a fresh slot through the lookup, so this checks what a new read
// from disk gives, apart from the program's own slot. Top-down is false when no document is open.
Picture Journey::ReadThroughLookup() const
{
    TextureRequest request;
    request.name = case_.modelName;
    request.topDown = CurrentDoc && TexturesTopDown(*CurrentDoc);
    TextureSlot slot;
    const Result r = LoadTexture(AircraftTextures.Lookup(), request, slot);
    EXPECT_TRUE(r.ok) << r.error;
    return PictureOf(slot);
}

// ---- the checks ----

PaintCheck ComparePaint(const Picture& before, const Picture& painted, const Picture& readBack, int tolerance)
{
    // Works in 4x4 blocks. Pixels past the last whole block are not checked. Pictures of different
    // size leave every count at zero, with the fault set.
    PaintCheck c;
    if (before.width != painted.width || before.width != readBack.width || before.height != readBack.height ||
        before.height != painted.height) {
        c.firstFault = "the pictures differ in size";
        return c;
    }
    for (int by = 0; by < before.height / 4; ++by)
        for (int bx = 0; bx < before.width / 4; ++bx) {
            bool touched = false, changed = false, far = false;
            for (int y = by * 4; y < by * 4 + 4; ++y)
                for (int x = bx * 4; x < bx * 4 + 4; ++x) {
                    const uint32_t b = before.at(x, y), p = painted.at(x, y), r = readBack.at(x, y);
                    // A pixel that differs between before and painted marks its block as touched.
                    // It is kept when the reread lies within tolerance of the paint and nearer to
                    // it than to the old colour. With tolerance 8, painted 0xFF000000 and reread
                    // 0xFF040404 are 4 apart and kept.
                    if (b != p) {
                        touched = true;
                        ++c.painted;
                        // Near what was painted, and nearer to it than to what was there.
                        if (ChannelDistance(p, r) <= tolerance && ChannelDistance(p, r) < ChannelDistance(b, r))
                            ++c.paintedKept;
                        else if (c.firstFault.empty())
                            c.firstFault = "painted pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") lost";
                    }
                    if (b != r)
                        changed = true;
                    if (ChannelDistance(b, r) > tolerance)
                        far = true;
                }
            // Only untouched blocks count toward the unpainted totals. "Changed" means any exact
            // difference; "far" means a difference beyond tolerance.
            if (touched)
                continue;
            ++c.unpaintedBlocks;
            if (far)
                ++c.unpaintedFar;
            if (changed) {
                ++c.unpaintedChanged;
                if (c.firstFault.empty())
                    c.firstFault = "unpainted block (" + std::to_string(bx) + ", " + std::to_string(by) + ") changed";
            }
        }
    return c;
}

void RunPaintSaveReopen(const JourneyCase& c, SaveBy how)
{
    SCOPED_TRACE(c.label + ", saved by " + SaveByName(how));
    Journey j(c);
    ASSERT_TRUE(j.OpenVariation(0));
    const Picture before = j.Shown();
    ASSERT_FALSE(before.empty()) << "the fuselage did not load";
    const std::vector<uint8_t> fileBefore = Bytes(j.TextureFile());

    ASSERT_TRUE(j.EditFuselage());
    // Near the top, on the left: a save that turns the picture over puts it elsewhere.
    j.Scribble(2, 21, 1, 6);
    const Picture painted = j.Shown();
    j.CloseEditor();
    ASSERT_FALSE(j.Window().TextureEdit().Editing());
    // Drops boxes from editing, so only the save's boxes are checked below.
    j.TakeMessages();

    j.Save(how);
    for (const RecordedMessage& m : j.TakeMessages())
        EXPECT_EQ(m.request.icon == MsgIcon::Error, false) << m.request.text;
    EXPECT_FALSE(AircraftTextures.AnyTextureModified()) << "the save wrote every change";

    // Cancel answers any close question; the check below expects none to be asked.
    j.CloseAircraft(mrCancel);
    EXPECT_FALSE(AircraftOpen);
    EXPECT_TRUE(j.TakeMessages().empty()) << "nothing was left to ask about";
    ASSERT_TRUE(j.OpenVariation(0));
    // The older simulator reads BMP only: a DDS texture there is saved to its .bmp
    // sibling, which that layout's lookup takes first.
    std::filesystem::path saved = j.TextureFile();
    // Only the older layout with a .dds texture saves to a sibling .bmp.
    const bool toSibling = !c.newer && AsciiCase::ToLower(saved.extension().string()) == ".dds";
    if (toSibling)
        saved.replace_extension(".bmp");
    EXPECT_EQ(j.FoundFile(), saved) << "the next open reads the file that was saved";
    if (toSibling) {
        EXPECT_EQ(Bytes(j.TextureFile()), fileBefore) << "the DDS file itself stays as it was";
    }

    // Checks both the picture the program shows and a fresh read through the lookup.
    for (const Picture& back : {j.Shown(), j.ReadThroughLookup()}) {
        const PaintCheck check = ComparePaint(before, painted, back, c.tolerance);
        EXPECT_GT(check.painted, 40) << "the stroke changed the texture";
        EXPECT_EQ(check.paintedKept, check.painted) << check.firstFault;
        EXPECT_GT(check.unpaintedBlocks, 100);
        // A lossless format must leave unpainted blocks exactly as they were; a lossy one only
        // within tolerance.
        if (!c.lossy) {
            EXPECT_EQ(check.unpaintedChanged, 0) << check.firstFault;
        } else {
            EXPECT_EQ(check.unpaintedFar, 0) << check.firstFault;
        }
    }
    // Skipped for a sibling save, since the texture file itself is unchanged there.
    if (c.changedBlocks && !toSibling) {
        const std::set<std::pair<int, int>> changed =
            c.changedBlocks(fileBefore, Bytes(j.TextureFile()), c.side, c.newer);
        EXPECT_FALSE(changed.empty());
        for (const auto& [bx, by] : changed) {
            bool touched = false;
            // The bx >= 0 guard skips the header entry, leaving touched false, so a changed header
            // fails the check.
            for (int y = by * 4; bx >= 0 && y < by * 4 + 4; ++y)
                for (int x = bx * 4; x < bx * 4 + 4; ++x)
                    touched = touched || before.at(x, y) != painted.at(x, y);
            EXPECT_TRUE(touched) << "the bytes of unpainted block (" << bx << ", " << by << ") changed";
        }
    }
}

// Newer-layout cases alternate Menu then Ctrl+S, and older-layout cases Ctrl+S then Menu. With two
// or more cases per layout, each route runs in each layout. The File bar's button is not used
// here.
void RunPaintSaveReopenInBothLayouts(const std::function<std::vector<JourneyCase>(bool newer)>& casesOf)
{
    std::vector<std::pair<JourneyCase, SaveBy>> rows;
    for (bool newer : {true, false}) {
        const SaveBy first = newer ? SaveBy::Menu : SaveBy::CtrlS, second = newer ? SaveBy::CtrlS : SaveBy::Menu;
        std::vector<JourneyCase> cases = casesOf(newer);
        for (size_t i = 0; i < cases.size(); ++i)
            rows.emplace_back(std::move(cases[i]), i % 2 == 0 ? first : second);
    }
    for (const auto& [c, how] : rows)
        RunPaintSaveReopen(c, how);
}

}  // namespace journey
