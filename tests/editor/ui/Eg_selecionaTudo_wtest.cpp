// Select All, None and Inverse from the Select menu set the tool bars as a mouse selection
// does: with a selection the selection tool's Resize and Rotate buttons are offered, and the
// rotate panel's Apply turns what Select All selected, the whole picture.
#include "FakeTextureHost.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_tela.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Janela {
    TEditorConfig config = DefaultEditorConfig();
    FakeTextureHost host;
    TNomesTextura names{{"wing.bmp"}};
    TIndicesTextura numbers{{4}};
    std::unique_ptr<TEditor> editor;

    explicit Janela(int32_t n)
    {
        host.Add(4, n, n);
        std::vector<uint8_t>& s = host.surfaces[4];
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = uint8_t(i * 13 + i / 251);
        editor = std::make_unique<TEditor>();
        editor->Config = &config;
        host.Bind(*editor);
        editor->show();
        const Result r = editor->EditarSuperficie(1, n, n, tvCimaEsquerda, false, &names, &numbers);
        EXPECT_TRUE(r.ok) << r.error;
        // The rectangular selection tool, chosen on the tool bar.
        QTest::mouseClick(editor->GrupoFerramentas->button(tfSelec), Qt::LeftButton);
    }
    // The Resize and Rotate buttons of the selection tool are offered.
    bool Oferecidos() const { return editor->Bt02->isEnabled() && editor->Bt03->isEnabled(); }
};

}  // namespace

TEST(EdSelecionaTudo, TheSelectCommandsOfferTheSelectionsToolsAsAMouseSelectionDoes)
{
    Janela j(40);
    TEditor& e = *j.editor;
    ASSERT_FALSE(j.Oferecidos());
    struct Passo {
        QAction* comando;
        bool selecao;  // a selection exists after it, and the tools are offered
    };
    // The inverse of everything is nothing.
    for (const Passo& p : {Passo{e.MnSelectAll, true}, Passo{e.MnSelectNone, false}, Passo{e.MnSelectAll, true},
                           Passo{e.MnSelectInverse, false}}) {
        SCOPED_TRACE(p.comando->text().toStdString());
        p.comando->trigger();
        ASSERT_EQ(e.EdArea->HasSelection(), p.selecao);
        EXPECT_EQ(j.Oferecidos(), p.selecao);
    }
}

TEST(EdSelecionaTudo, SelectAllThenTheRotatePanelsApplyTurnsTheWholePicture)
{
    constexpr int32_t n = 40;
    Janela j(n);
    TEditor& e = *j.editor;
    const std::vector<uint8_t> antes = j.host.surfaces[4];
    e.MnSelectAll->trigger();
    ASSERT_TRUE(e.Bt03->isEnabled());
    QTest::mouseClick(e.Bt03, Qt::LeftButton);
    ASSERT_TRUE(e.PnRotate->isVisible()) << "Rotate shows the rotate panel";
    e.SeAngulo->setValue(90);
    e.RbDireita->setChecked(true);
    QTest::mouseClick(e.BtAplicar, Qt::LeftButton);
    e.MnSelectNone->trigger();
    // Clockwise: the top row became the right column, every pixel with its alpha.
    const std::vector<uint8_t>& agora = j.host.surfaces[4];
    int errados = 0;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            for (int k = 0; k < 4; ++k)
                errados += agora[(size_t(y) * n + size_t(x)) * 4 + size_t(k)] !=
                           antes[(size_t(n - 1 - x) * n + size_t(y)) * 4 + size_t(k)];
    EXPECT_EQ(errados, 0);
}
