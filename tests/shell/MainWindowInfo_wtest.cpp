// The Textures page's Info command.
#include "shell/MainWindow.h"

#include "controls/QorSCrollBox.h"
#include "fixtures/ImageFixtures.h"
#include "shell/ShellTestSupport.h"
#include "shell/core/Config.h"
#include "support/TempDir.h"
#include "textures/TextureTable.h"
#include "textures/ui/CTextureInfo.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

TEST(MainWindowInfo, InfoShowsTheSelectedTexture)
{
    TempDir dir;
    fixtures::BmpSpec bmp;
    bmp.width = 300, bmp.height = 200, bmp.bpp = 24;
    ASSERT_TRUE(fixtures::WriteFile(dir / "Tail.bmp", fixtures::BuildBmp(bmp)));
    TextureTable table;
    table.SetLookup({dir.path(), {}, {}});
    ASSERT_EQ(table.AddTexture({"Tail.bmp", TextureReference{"Tail.bmp", false, -1, true}, 0, false}), 0);

    ProgramFolderForTest program;  // the settings file the window writes goes there
    Config = DefaultConfig();
    TMainWindow window(MainWindowOptions{0, 0});
    window.show();
    window.Tab->setCurrentIndex(1);
    auto* box = qobject_cast<TQorSCrollBox*>(window.PainelTexturas);
    ASSERT_NE(box, nullptr);
    TextureThumbnails = new CPainelImagens(box->widget(), 3, true, 64, 64);
    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    TextureThumbnails->Adiciona(0, picture, "Tail.bmp", false);
    TextureThumbnails->Organiza(false, -1);
    window.SaveTable = &table;

    struct Shown {
        std::string name, format, size;
        bool night, alpha;
    };
    std::vector<Shown> shown;
    TTextureInfo::Presenter = [&](TTextureInfo& d) {
        d.show();
        shown.push_back({d.ebNomeArq->text().toStdString(), d.Formato->text().toStdString(),
                         d.Tamanho->text().toStdString(), d.NightTexture->isVisible(), d.HasAlpha->isVisible()});
        d.hide();
    };
    // Nothing selected: no dialog.
    window.Info1Click();
    EXPECT_TRUE(shown.empty());
    TextureThumbnails->Seleciona(TextureThumbnails->PosicaoDaTextura(0));
    ASSERT_TRUE(window.Info1->isEnabled());
    window.Info1->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, table.Slot(0)->FileName);
    EXPECT_EQ(shown[0].format, "32 bits/pixel");
    EXPECT_EQ(shown[0].size, "256 x 256");
    EXPECT_TRUE(shown[0].night);
    EXPECT_FALSE(shown[0].alpha);

    TTextureInfo::Presenter = [](TTextureInfo& d) { d.exec(); };
    window.SaveTable = nullptr;
    delete TextureThumbnails;
    TextureThumbnails = nullptr;
}

}  // namespace
