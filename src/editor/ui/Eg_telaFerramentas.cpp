// The paint editor's window: the tool and its option controls, template files, the
// colours and the palette.
#include "editor/ui/Eg_tela.h"

#include "controls/Messages.h"
#include "controls/Palhetacores.h"
#include "editor/engine/EditorEngine.h"
#include "editor/ui/Eg_area.h"
#include "editor/ui/Eg_barras.h"
#include "editor/ui/Eg_bc.h"
#include "editor/ui/Eg_ldimg.h"
#include "editor/ui/Eg_luz.h"
#include "editor/ui/Eg_pal.h"
#include "editor/engine/Eg_templ.h"
#include "editor/ui/Eg_rodape.h"
#include "platform/ProgramFolder.h"
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QLayout>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <exception>
#include <vector>

namespace {

// The tools whose width is a pen width of 1 to 32 (the width spin's).
bool UsaLargura(TFerramenta f)
{
    return TEdFerramentas::RegistroDe(f) >= 0 && !TEdFerramentas::Selecao(f) && !TEdFerramentas::Tolerancia(f);
}

QColor CorQt(uint32_t c) { return QColor(RetornaValorR(c), RetornaValorG(c), RetornaValorB(c)); }

}  // namespace

// ---- tools and option controls ----

void TEditor::FixaFerramenta(TFerramenta f)
{
    if (!motor_)
        return;
    TEdFerramentas& ferra = motor_->EdFerra;
    const bool mesma = ferra.Tipo == f;
    ferra.FixaTipo(f);
    if (mesma)
        MostraFerramenta();
}

void TEditor::MostraFerramenta()
{
    if (!motor_)
        return;
    TEdFerramentas& ferra = motor_->EdFerra;
    const TFerramenta f = ferra.Tipo;
    for (QAbstractButton* b : GrupoFerramentas->buttons())
        b->setChecked(GrupoFerramentas->id(b) == f);
    // Each spin shows its own tool's value; a tolerance never passes the width spin.
    atualizando_ = true;
    if (f == tfSelecVarinha)
        SpinSimilar->setValue(ferra.PegaLargura());
    if (f == tfFill)
        SpinFill->setValue(ferra.PegaLargura());
    const bool largura = UsaLargura(f);
    if (largura)
        SpinLargura->setValue(Clamp(ferra.PegaLargura(), 1, 32));
    atualizando_ = false;
    if (largura)
        ferra.FixaLargura(SpinLargura->value());
    AjustaBarrasFerramentas();
    AjustaHelpEntrada();
    if (rodape_) {
        rodape_->SetMostrarCores(f == tfEyed);
        rodape_->SetSemFerramenta(f == tfNulo);
    }
    EdArea->MudaCursorEventoMouse();
}

void TEditor::FixaLargura(int32_t v)
{
    if (motor_)
        motor_->EdFerra.FixaLargura(v);
}

void TEditor::SpinChange(QSpinBox* spin)
{
    const QString t = spin->cleanText().trimmed();
    if (atualizando_ || spin == SeAngulo || t.isEmpty() || t == "-" || t == "+" || !motor_)
        return;
    // A spin speaks for its own tools only.
    const TFerramenta f = motor_->EdFerra.Tipo;
    if ((spin == SpinLargura && !UsaLargura(f)) || (spin == SpinSimilar && f != tfSelecVarinha) ||
        (spin == SpinFill && f != tfFill))
        return;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
        FixaLargura(v);
}

void TEditor::AplicarClick()
{
    const int32_t graus = RbEsquerda->isChecked() ? 360 - SeAngulo->value() : SeAngulo->value();
    if (RotacionaImagem)
        RotacionaImagem(graus);
}

void TEditor::SelecFonteClick()
{
    std::optional<QFont> f;
    if (EscolheFonte) {
        f = EscolheFonte(fonte_);
    } else {
        bool ok = false;
        const QFont r = QFontDialog::getFont(&ok, fonte_, this);
        if (ok)
            f = r;
    }
    if (!f)
        return;
    fonte_ = *f;
    std::string nome = fonte_.family().toStdString();
    if (nome.size() > 255)
        nome.resize(255);
    if (motor_) {
        TInfoFerramentaTexto& texto = motor_->EdFerra.Texto;
        texto.NomeFonte = nome;
        texto.Tamanho = fonte_.pointSize();
        texto.Negrito = fonte_.bold() ? 1 : 0;
        texto.Italico = fonte_.italic() ? 1 : 0;
    }
    EdArea->AtualizaImagens();
    EdArea->AtualizaTexto();
}

void TEditor::BackgroundColorClick()
{
    std::optional<uint32_t> c;
    if (EscolheCor) {
        c = EscolheCor(Config->CorFundoArea);
    } else {
        const QColor q = QColorDialog::getColor(CorQt(Config->CorFundoArea), this);
        if (q.isValid())
            c = uint32_t(q.red()) | uint32_t(q.green()) << 8 | uint32_t(q.blue()) << 16;
    }
    if (!c)
        return;
    Config->CorFundoArea = *c;
    EdArea->FixaCor(*c);
}

// ---- template files ----

namespace {

// The toolkit's file dialog for template files: its filter, and "lvt" added to a name
// typed without an extension.
std::optional<std::filesystem::path> DialogoArquivo(QWidget* dono, const char* filtro, const char* extensao,
                                                    bool salvar, const QString& pasta = {})
{
    QFileDialog d(dono, {}, pasta, QString::fromLatin1(filtro));
    d.setAcceptMode(salvar ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(salvar ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d.setDefaultSuffix(QString::fromLatin1(extensao));
    // The caller asks about replacing a file itself, in its own words.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(d.selectedFiles().front().toStdString());
}

std::optional<std::filesystem::path> DialogoTemplate(QWidget* dono, const char* filtro, bool salvar)
{
    return DialogoArquivo(dono, filtro, kExtensaoTemplate, salvar);
}

constexpr const char* kFiltroPaleta = "Tintora Palette (*.lvp)";
constexpr const char* kExtensaoPaleta = "lvp";

std::optional<std::filesystem::path> DialogoPaleta(QWidget* dono, bool salvar)
{
    return DialogoArquivo(dono, kFiltroPaleta, kExtensaoPaleta, salvar,
                          QString::fromStdString(ProgramFolder::Writable().string()));
}

}  // namespace

void TEditor::LoadTemplateClick()
{
    if (!motor_ || !EdArea->Offers(EditorItem::LoadTemplate))
        return;
    const std::optional<std::filesystem::path> f =
        OpenTemplate ? OpenTemplate() : DialogoTemplate(this, kFiltroCarregarTemplate, false);
    if (!f)
        return;
    if (EdArea->CarregaTemplate(*f) == 0 && EdArea->HasSelection())
        BtSelec01->setChecked(true);
    AplicaRegrasMenu();
}

void TEditor::SaveTemplateClick()
{
    if (!motor_ || !EdArea->Offers(EditorItem::SaveTemplate))
        return;
    const std::optional<std::filesystem::path> f =
        SaveTemplate ? SaveTemplate() : DialogoTemplate(this, kFiltroGravarTemplate, true);
    if (f)
        EdArea->GravaTemplate(*f);
}

// ---- colours ----

void TEditor::PintaPaineisCores()
{
    if (!motor_)
        return;
    auto pinta = [](QFrame* f, uint32_t c) {
        QPalette p = f->palette();
        p.setColor(QPalette::Window, CorQt(c));
        f->setPalette(p);
    };
    pinta(PnCorFrente, motor_->EdBmp.CorFrente);
    pinta(PnCorFundo, motor_->EdBmp.CorFundo);
    EdArea->AjustaHintPaineisCores();
    // Text being typed takes the new foreground at once.
    EdArea->AtualizaTexto();
}

void TEditor::TrocaCoresClick()
{
    if (!motor_)
        return;
    TGerenciaBitmaps& b = motor_->EdBmp;
    const uint32_t f = b.CorFrente, fa = b.CorFrenteA;
    b.FixaCorFrente(b.CorFundo);
    b.FixaCorFrenteA(b.CorFundoA);
    b.FixaCorFundo(f);
    b.FixaCorFundoA(fa);
    PintaPaineisCores();
}

// ---- the palette ----

void TEditor::MnPaletteLoadClick()
{
    const std::optional<std::filesystem::path> f = OpenPalette ? OpenPalette() : DialogoPaleta(this, false);
    if (f && !PalhetaCores->LoadFromFile(*f))
        MessageDlg("Error reading Tintora palette file!", MsgIcon::Error, mbOK);
}

void TEditor::MnPaletteSaveClick()
{
    const std::optional<std::filesystem::path> f = SavePalette ? SavePalette() : DialogoPaleta(this, true);
    if (!f)
        return;
    std::error_code ec;
    if (std::filesystem::exists(*f, ec) &&
        MessageDlg(f->string() + " already exist.\r\nDo you want to replace them ? ", MsgIcon::Warning,
                   mbYes | mbNo) != mrYes)
        return;
    if (!PalhetaCores->SaveToFile(*f))
        MessageDlg("Error writing Tintora palette file!", MsgIcon::Error, mbOK);
}

void TEditor::MnPaletteCreateTextClick(bool daSelecao)
{
    if (!motor_ || MessageDlg("Palette entries will be overwritten. Proceed ?", MsgIcon::Warning, mbYes | mbNo) != mrYes)
        return;
    std::vector<TEntradaCorP> entradas;
    EdArea->CriaPalhetaPelaTextura(daSelecao, entradas);
    for (size_t i = 0; i < entradas.size(); ++i)
        PalhetaCores->SetEntrada(int32_t(i), entradas[i]);
    // The squares show the new entries (a click takes the colour it shows).
    PalhetaCores->PintaQuadrados();
}

void TEditor::CarregaPaletaEditor()
{
    // The palette file: read when it is there, else written from the palette as it is.
    const std::filesystem::path arquivo = ProgramFolder::File("EDITOR.LVP");
    std::error_code ec;
    if (std::filesystem::exists(arquivo, ec)) {
        if (!PalhetaCores->LoadFromFile(arquivo))
            MessageDlg("Error reading Tintora palette file!", MsgIcon::Error, mbOK);
    } else if (!PalhetaCores->SaveToFile(arquivo)) {
        MessageDlg("Error writing Tintora palette file!", MsgIcon::Error, mbOK);
    }
}

void TEditor::PalhetaMouseUp(Qt::MouseButton botao)
{
    if (!motor_)
        return;
    const TEntradaCorP e = PalhetaCores->RetornaCor();
    const uint32_t cor = RGBA(e.R, e.G, e.B, 0), alfa = RGBA(e.A, e.A, e.A, 0);
    TGerenciaBitmaps& b = motor_->EdBmp;
    if (botao == Qt::LeftButton) {
        b.FixaCorFrente(cor);
        b.FixaCorFrenteA(alfa);
    } else if (botao == Qt::RightButton) {
        b.FixaCorFundo(cor);
        b.FixaCorFundoA(alfa);
    }
    PintaPaineisCores();
}

void TEditor::PalhetaDblClick()
{
    if (!motor_)
        return;
    TGerenciaBitmaps& b = motor_->EdBmp;
    const TEntradaCorP e = PalhetaCores->RetornaCor();
    TEdPalheta& d = ObtemEdPalheta();
    d.SetCor(epFrente, RGBA(e.R, e.G, e.B, 0), RGBA(e.A, e.A, e.A, 0));
    d.SetCor(epFundo, b.CorFundo, b.CorFundoA);
    d.EditarFrente = true;
    if (MostraDialogoCores(d) != 1)
        return;
    uint32_t frente, frenteA, fundo, fundoA;
    d.GetCor(epFrente, frente, frenteA);
    d.GetCor(epFundo, fundo, fundoA);
    b.FixaCorFrente(frente);
    b.FixaCorFrenteA(frenteA);
    b.FixaCorFundo(fundo);
    b.FixaCorFundoA(fundoA);
    PalhetaCores->SetEntradaCor(PalhetaCores->Selecao(),
                                TEntradaCorP{RetornaValorR(frente), RetornaValorG(frente), RetornaValorB(frente),
                                             uint8_t(frenteA & 0xFF), e.Tipo});
    PintaPaineisCores();
}
