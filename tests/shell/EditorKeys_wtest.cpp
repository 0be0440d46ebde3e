// The keys of two windows that name the same combinations: the paint editor's menus hold
// Ctrl+S (Actual Size), Ctrl+C (Copy) and Ctrl+Z (Undo), the main window's File and Edit
// menus Ctrl+S (Save), Ctrl+C (Close) and Ctrl+Z (Undo). Each key, sent to the focused
// widget of the active window, runs that window's item and nothing of the other; Qt never
// finds a key ambiguous.
#include "EditorWindowTest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every warning Qt prints while it lives.
class WarningLog {
public:
    WarningLog()
    {
        Current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (Current())
                Current()->lines.push_back(text.toStdString());
        });
    }
    ~WarningLog()
    {
        qInstallMessageHandler(previous_);
        Current() = nullptr;
    }
    bool Holds(const std::string& part) const
    {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string All() const
    {
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        return all;
    }
    std::vector<std::string> lines;

private:
    static WarningLog*& Current()
    {
        static WarningLog* current = nullptr;
        return current;
    }
    QtMessageHandler previous_ = nullptr;
};

class EditorKeysTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        if (!files.empty())
            slot = files.front();
        ASSERT_GE(slot, 0);
    }
    // Makes `w` the active window; its focused widget (the window itself when none has the
    // focus) is where the user's keys go.
    static QWidget* Activate(QWidget* w)
    {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QWidget* f = QApplication::focusWidget();
        return f && f->window() == w ? f : w;
    }
    static void Key(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        QWidget* to = Activate(window);
        ASSERT_EQ(to->window(), window);
        QTest::keyClick(to, Qt::Key(key), mods);
        QApplication::processEvents();
    }
    // The main window's items that share a key with the editor's.
    std::map<std::string, std::unique_ptr<QSignalSpy>> MainSpies() const
    {
        std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
        for (QAction* a : {window->Save, window->MainClose, window->Undo})
            spies[a->objectName().toStdString()] = std::make_unique<QSignalSpy>(a, &QAction::triggered);
        return spies;
    }
    int slot = -1;
};

}  // namespace

TEST_F(EditorKeysTest, TheEditorsKeysRunItsOwnItemsAndNeverTheMainWindows)
{
    WarningLog log;
    ASSERT_TRUE(window->EditTexture(slot, false));
    ASSERT_TRUE(Editor->isVisible());
    ASSERT_TRUE(window->Save->isEnabled());
    ASSERT_TRUE(window->MainClose->isEnabled());
    auto main = MainSpies();
    TCanvasScrollBox& area = *Editor->EdArea;
    const TextureSlot& texture = *AircraftTextures.Slot(slot);

    // Ctrl+I zooms in, Ctrl+S brings the actual size back.
    Key(Editor, Qt::Key_I);
    ASSERT_EQ(area.FatorZoom(), 2);
    Key(Editor, Qt::Key_S);
    EXPECT_EQ(area.FatorZoom(), 1);
    Key(Editor, Qt::Key_O);
    ASSERT_EQ(area.FatorZoom(), 0);
    Key(Editor, Qt::Key_S);
    EXPECT_EQ(area.FatorZoom(), 1);

    // Ctrl+A selects the whole texture and Ctrl+C puts it on the clipboard; the aircraft
    // stays open and the editor with it.
    QApplication::clipboard()->clear();
    Key(Editor, Qt::Key_A);
    ASSERT_TRUE(area.HasSelection());
    Key(Editor, Qt::Key_C);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(texture.SystemSurface->width(), texture.SystemSurface->height()));
    EXPECT_TRUE(AircraftOpen);
    EXPECT_TRUE(window->TextureEdit().Editing());
    EXPECT_TRUE(Editor->isVisible());

    // Ctrl+Z takes back the editor's last step (the selection) and Shift+Ctrl+Z makes it again.
    Key(Editor, Qt::Key_Z);
    EXPECT_FALSE(area.HasSelection());
    Key(Editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(area.HasSelection());

    for (const auto& [name, spy] : main)
        EXPECT_EQ(spy->count(), 0) << name;
    EXPECT_FALSE(log.Holds("Ambiguous shortcut")) << log.All();
}

// Every key that an item of the editor's menus names reaches that item while the editor
// is the active window.
TEST_F(EditorKeysTest, EveryKeyOfTheEditorsMenusReachesItsItem)
{
    WarningLog log;
    ASSERT_TRUE(window->EditTexture(slot, false));
    auto main = MainSpies();
    std::vector<QAction*> items;
    for (QMenu* m : {Editor->MnFile, Editor->MnEdit, Editor->MnImage, Editor->MnSelect, Editor->MnView,
                     Editor->MnPalette})
        for (QAction* a : m->actions())
            if (!a->shortcut().isEmpty())
                items.push_back(a);
    ASSERT_EQ(items.size(), 12u);
    for (QAction* a : items) {
        SCOPED_TRACE(a->objectName().toStdString());
        // Each item as its rule makes it usable: a selection, a step to undo and one to
        // redo, a zoom other than 1, a picture on the clipboard.
        Editor->EdArea->FixaFatorZoom(2);
        Editor->EdArea->SelecionaTudo();
        Editor->EdArea->CopiaParaClipboard();
        Editor->EdArea->SelecionaNada();
        Editor->EdArea->Desfaz();
        Editor->EdArea->SelecionaTudo();
        Editor->EdArea->SelecionaNada();
        Editor->EdArea->SelecionaTudo();
        Editor->EdArea->Desfaz();
        Editor->EdArea->Refaz();
        if (a == Editor->MnRedo)
            Editor->EdArea->Desfaz();
        QSignalSpy spy(a, &QAction::triggered);
        const QKeyCombination k = a->shortcut()[0];
        Key(Editor, k.key(), k.keyboardModifiers());
        EXPECT_EQ(spy.count(), 1);
        ASSERT_TRUE(window->TextureEdit().Editing());
    }
    for (const auto& [name, spy] : main)
        EXPECT_EQ(spy->count(), 0) << name;
    EXPECT_FALSE(log.Holds("Ambiguous shortcut")) << log.All();
}

// With the editor open, the main window's keys act while the main window is the active
// one: Ctrl+S saves, Ctrl+C closes the aircraft (and the editor with it).
TEST_F(EditorKeysTest, TheMainWindowsKeysActWhileItIsActive)
{
    WarningLog log;
    ASSERT_TRUE(window->EditTexture(slot, false));
    Editor->EdArea->FixaFatorZoom(2);
    auto main = MainSpies();
    Key(window.get(), Qt::Key_S);
    EXPECT_EQ(main["Save"]->count(), 1);
    EXPECT_EQ(Editor->EdArea->FatorZoom(), 2) << "the editor's Actual Size ran";
    Key(window.get(), Qt::Key_C);
    EXPECT_EQ(main["MainClose"]->count(), 1);
    EXPECT_FALSE(AircraftOpen);
    EXPECT_FALSE(Editor->isVisible());
    EXPECT_FALSE(log.Holds("Ambiguous shortcut")) << log.All();
}
