/*
 * Edits a square black-and-white brush pattern held in padrao_ as one byte per pixel (0 black, 255
 * white), row after row, kLado bytes per row. TBrushGrade turns mouse presses and drags into
 * DesenhaFigura calls on its owning dialog. Each edit rewrites padrao_, and MostraDesenho then
 * rebuilds both the enlarged grid image and the actual-size sample from it. Finished edits (a
 * mouse release, clear, invert, load) push a copy onto a fixed-size undo history, which showEvent
 * resets and hideEvent empties. Patterns are loaded from and saved to 8-bit grey bitmap files
 * through TDIB, and the files are chosen through replaceable callbacks.
 */
#include "editor/ui/Eg_brush.h"

#include "controls/EdSpinEdit.h"
#include "controls/Messages.h"
#include "editor/ui/Eg_barras.h"
#include "editor/ui/Eg_cursores.h"
#include "platform/AtomicFile.h"
#include "textures/Dibs32.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

// A single shared dialog, created on first request by ObtemFormBrush and cleared by the
// destructor, so a deleted dialog is made again the next time it is asked for.
TFormBrush* FormBrush = nullptr;

TFormBrush& ObtemFormBrush()
{
    if (!FormBrush)
        FormBrush = new TFormBrush();
    return *FormBrush;
}

namespace {

constexpr uint8_t kPreto = 0, kBranco = 255;
// The largest brush file taken: far above any real 32 x 32 brush, and a bound on what a
// file's header may ask for.
constexpr uint64_t kMaiorArquivoPincel = 64ull * 1024 * 1024;

}  // namespace

TFormBrush::TFormBrush(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Edit Brush");
    setObjectName("FormBrush");
    setFixedSize(326, 272);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", kHelpContexto);
    // The pattern starts all white, so the MostraDesenho at the end of the constructor shows a
    // blank brush.
    padrao_.fill(kBranco);
    // grade_ is what TBrushGrade paints: the pattern enlarged kZoom times, with one-pixel grid
    // lines between the cells.
    grade_ = QImage(kVista, kVista, QImage::Format_Grayscale8);
    grade_.fill(255);

    auto* barra = new QFrame(this);
    barra->setObjectName("Panel2");
    barra->setGeometry(0, 0, 326, 29);
    barra->setFrameStyle(QFrame::Panel | QFrame::Raised);
    int x = 2;
    // Places the buttons left to right, 28 pixels apart and 27 wide each; x is shared, so the gaps
    // added between calls split the bar into groups.
    auto botao = [&](QToolButton*& b, const char* nome, const char* imagem, const char* dica) {
        b = BotaoBarra(barra, nome, imagem, dica, false);
        b->setGeometry(x, 1, 27, 27);
        x += 28;
    };
    botao(TbUndo, "TbUndo", "undo", "Undo");
    botao(TbRedo, "TbRedo", "redo", "Redo");
    x += 6;
    botao(TbLimpa, "TbLimpa", "clear_all", "Clear All");
    botao(TbInverte, "TbInverte", "invert", "Invert");
    x += 6;
    botao(TbLapis, "TbLapis", "pencil", "Pencil");
    botao(TbBorracha, "TbBorracha", "eraser", "Eraser");
    // Only pencil and eraser stay down, and because they share one button group, only one of them
    // is down at a time.
    for (QToolButton* b : {TbLapis, TbBorracha})
        b->setCheckable(true);
    auto* grupo = new QButtonGroup(this);
    grupo->addButton(TbLapis);
    grupo->addButton(TbBorracha);
    auto* label = new QLabel("Width", barra);
    label->setObjectName("Label1");
    label->setGeometry(x + 8, 6, 36, 16);
    Espessura = new TEdSpinEdit(barra);
    Espessura->setObjectName("Espessura");
    Espessura->setGeometry(x + 46, 4, 40, 21);
    // DesenhaFigura knows only widths 1 to 5; any other value just redraws.
    Espessura->MinValue = 1;
    Espessura->MaxValue = 5;
    Espessura->SetValue(1);

    auto* painel = new QFrame(this);
    painel->setObjectName("Panel1");
    painel->setGeometry(8, 36, 229, 229);
    painel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    painel->setLineWidth(2);
    ImgEdit = new TBrushGrade(*this, painel);
    ImgEdit->setGeometry(2, 2, kVista, kVista);

    auto* exemplo = new QFrame(this);
    exemplo->setObjectName("PnExemplo");
    exemplo->setGeometry(244, 36, 75, 75);
    exemplo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ImgExemplo = new QLabel(exemplo);
    ImgExemplo->setObjectName("ImgExemplo");
    ImgExemplo->setGeometry(21, 21, kLado, kLado);

    auto bt = [this](QPushButton*& b, const char* texto, int y) {
        b = new QPushButton(texto, this);
        b->setGeometry(244, y, 75, 25);
    };
    bt(BtLoad, "&Load", 140);
    bt(BtSave, "&Save", 170);
    bt(BtOk, "&OK", 210);
    bt(BtCancel, "&Cancel", 240);
    BtOk->setDefault(true);

    connect(TbUndo, &QToolButton::clicked, this, &TFormBrush::Desfazer);
    connect(TbRedo, &QToolButton::clicked, this, &TFormBrush::Refazer);
    connect(TbLimpa, &QToolButton::clicked, this, &TFormBrush::Limpa);
    connect(TbInverte, &QToolButton::clicked, this, &TFormBrush::Inverte);
    connect(TbLapis, &QToolButton::clicked, this, [this] { Ferramenta = bdLapis; });
    connect(TbBorracha, &QToolButton::clicked, this, [this] { Ferramenta = bdBorracha; });
    connect(BtLoad, &QPushButton::clicked, this, &TFormBrush::Carrega);
    connect(BtSave, &QPushButton::clicked, this, &TFormBrush::Salva);
    connect(BtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Choosing a file goes through replaceable functions that Carrega and Salva call; an empty
    // result cancels the load or save.
    EscolheAbrir = [this]() -> std::optional<std::filesystem::path> {
        const QString f = QFileDialog::getOpenFileName(this, {}, {}, "Bitmaps (*.bmp)");
        if (f.isEmpty())
            return std::nullopt;
        return std::filesystem::path(f.toStdString());
    };
    EscolheSalvar = [this]() -> std::optional<std::filesystem::path> {
        QFileDialog d(this, {}, {}, "Bitmaps (*.bmp)");
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix("bmp");
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return std::nullopt;
        return std::filesystem::path(d.selectedFiles().front().toStdString());
    };
    // The history keys work wherever the focus is inside the dialog.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    MostraDesenho();
}

TFormBrush::~TFormBrush()
{
    // The shared pointer is cleared only when it points here, so ObtemFormBrush never hands out
    // this deleted dialog.
    if (FormBrush == this)
        FormBrush = nullptr;
}

void TFormBrush::AssinalaDesenho(const QImage& bitmap)
{
    // Pixels outside the given image stay white, and a pixel turns black only when its RGB is
    // exactly zero, whatever its alpha.
    for (int y = 0; y < kLado; ++y)
        for (int x = 0; x < kLado; ++x) {
            const bool dentro = x < bitmap.width() && y < bitmap.height();
            const bool preto = dentro && (bitmap.pixel(x, y) & 0xFFFFFF) == 0;
            padrao_[size_t(y * kLado + x)] = preto ? kPreto : kBranco;
        }
}

void TFormBrush::RetornaDesenho(QImage& bitmap) const
{
    for (int y = 0; y < kLado && y < bitmap.height(); ++y)
        for (int x = 0; x < kLado && x < bitmap.width(); ++x) {
            const uint8_t v = padrao_[size_t(y * kLado + x)];
            // An indexed image gets index 1 for white and 0 for black; other formats get the grey
            // level as RGB.
            bitmap.setPixel(x, y, bitmap.format() == QImage::Format_Indexed8 ? (v ? 1 : 0) : qRgb(v, v, v));
        }
}

void TFormBrush::MostraDesenho()
{
    // Each pattern pixel fills a kZoom-sized square shifted by one, which leaves row and column 0
    // for the border line.
    for (int y = 0; y < kLado; ++y)
        for (int x = 0; x < kLado; ++x) {
            const uint8_t v = padrao_[size_t(y * kLado + x)];
            for (int dy = 0; dy < kZoom; ++dy)
                memset(grade_.scanLine(1 + y * kZoom + dy) + 1 + x * kZoom, v, kZoom);
        }
    constexpr uint8_t kLinha = 85;
    for (int i = 0; i < kVista; ++i) {
        grade_.scanLine(0)[i] = kLinha;
        grade_.scanLine(i)[0] = kLinha;
    }
    // Grid lines fall every kZoom pixels; a position at or beyond kVista lies outside the image
    // and is skipped.
    for (int a = 1; a <= kLado; ++a) {
        const int p = kZoom * a;
        if (p >= kVista)
            continue;
        for (int i = 0; i < kVista; ++i) {
            grade_.scanLine(i)[p] = kLinha;
            grade_.scanLine(p)[i] = kLinha;
        }
    }
    ImgEdit->update();
    // The sample shows the pattern at its real size.
    QImage exemplo(kLado, kLado, QImage::Format_Grayscale8);
    for (int y = 0; y < kLado; ++y)
        memcpy(exemplo.scanLine(y), padrao_.data() + y * kLado, kLado);
    ImgExemplo->setPixmap(QPixmap::fromImage(exemplo));
}

void TFormBrush::DesenhaFigura(int32_t x, int32_t y, bool direito)
{
    // With the pencil the right button paints white; the eraser paints white with either button.
    const uint8_t cor = Ferramenta == bdBorracha ? kBranco : (direito ? kBranco : kPreto);
    // Mouse pixels become pattern cells; a small negative offset from a drag outside the view
    // truncates into cell 0.
    const int32_t cx = x / kZoom, cy = y / kZoom;  // truncates toward zero
    int32_t l, t, r, b;
    // The widths paint squares around the cell under the mouse: width 2 covers cx to cx+1, width 3
    // covers cx-1 to cx+1, and width 4 covers cx-1 to cx+2.
    switch (Espessura->Value()) {
    case 1:
        // With no tool chosen, width 1 paints nothing and only redraws.
        if (Ferramenta == bdNulo)
            return MostraDesenho();
        l = cx, t = cy, r = cx + 1, b = cy + 1;
        break;
    case 2: l = cx, t = cy, r = cx + 2, b = cy + 2; break;
    case 3: l = cx - 1, t = cy - 1, r = cx + 2, b = cy + 2; break;
    case 4: l = cx - 1, t = cy - 1, r = cx + 3, b = cy + 3; break;
    case 5: l = cx - 2, t = cy - 2, r = cx + 4, b = cy + 4; break;
    default: return MostraDesenho();
    }
    // The square is cut at the pattern's edges, so a brush near a border paints only the part
    // inside it.
    for (int32_t py = std::max(t, 0); py < std::min(b, int32_t(kLado)); ++py)
        for (int32_t px = std::max(l, 0); px < std::min(r, int32_t(kLado)); ++px)
            padrao_[size_t(py * kLado + px)] = cor;
    MostraDesenho();
}

void TFormBrush::AdicionaImagemUndo()
{
    // Positions start at 1, and slot PosicaoHistorico-1 holds the current pattern; when the
    // history is full, the oldest slot is dropped by shifting the others down.
    ++PosicaoHistorico;
    if (PosicaoHistorico > kSlots) {
        for (int i = 1; i < kSlots; ++i)
            historico_[size_t(i - 1)] = historico_[size_t(i)];
        PosicaoHistorico = kSlots;
    }
    historico_[size_t(PosicaoHistorico - 1)] = padrao_;
    // A new edit made after an undo discards the redo states beyond it.
    UltimoHistorico = PosicaoHistorico;
    AtualizaBotoes();
}

void TFormBrush::AtualizaBotoes()
{
    // Position 1 is the pattern as it was when the dialog was shown, so undo cannot go back past
    // it.
    PodeDesfazer = PosicaoHistorico > 1;
    PodeRefazer = PosicaoHistorico < UltimoHistorico;
    TbUndo->setEnabled(PodeDesfazer);
    TbRedo->setEnabled(PodeRefazer);
}

void TFormBrush::Desfazer()
{
    if (!PodeDesfazer)
        return;
    if (PosicaoHistorico >= 2) {
        --PosicaoHistorico;
        padrao_ = historico_[size_t(PosicaoHistorico - 1)];
    }
    AtualizaBotoes();
    MostraDesenho();
}

void TFormBrush::Refazer()
{
    if (!PodeRefazer)
        return;
    if (PosicaoHistorico < UltimoHistorico) {
        ++PosicaoHistorico;
        padrao_ = historico_[size_t(PosicaoHistorico - 1)];
    }
    AtualizaBotoes();
    MostraDesenho();
}

void TFormBrush::Limpa()
{
    // Clear and invert each make a single history step.
    padrao_.fill(kBranco);
    MostraDesenho();
    AdicionaImagemUndo();
}

void TFormBrush::Inverte()
{
    for (uint8_t& v : padrao_)
        v = v == kPreto ? kBranco : kPreto;
    MostraDesenho();
    AdicionaImagemUndo();
}

void TFormBrush::Carrega()
{
    const std::optional<std::filesystem::path> nome = EscolheAbrir ? EscolheAbrir() : std::nullopt;
    if (!nome)
        return;
    std::vector<uint8_t> bytes;
    TDIB dib;
    // How much of the file is read is bounded by kMaiorArquivoPincel.
    Result r = ReadWholeFile(*nome, bytes, kMaiorArquivoPincel);
    if (r)
        r = dib.LoadFromMemory(bytes);
    if (!r) {
        // Nothing changes: not the pattern, the view or the history.
        MessageDlg("Cannot read the brush file " + nome->string() + ": " + r.error, MsgIcon::Error, mbOK);
        return;
    }
    // A bitmap's height may be negative (rows stored top-down), so only its size is taken here,
    // and the rows are read in the order ToBgra32 gives them.
    const int w = dib.GetWidth(), h = std::abs(dib.GetHeight());
    // For an empty image the pattern stays as it was, but a history entry is still added below.
    if (w > 0 && h > 0) {
        const std::vector<uint32_t> px = dib.ToBgra32();
        // Cells beyond the image stay white, image parts beyond kLado are dropped, and only exact
        // black becomes black.
        padrao_.fill(kBranco);
        for (int y = 0; y < std::min(h, int(kLado)); ++y)
            for (int x = 0; x < std::min(w, int(kLado)); ++x) {
                const uint32_t c = px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF;
                if (c == 0)
                    padrao_[size_t(y * kLado + x)] = kPreto;
            }
    }
    MostraDesenho();
    AdicionaImagemUndo();
}

void TFormBrush::Salva()
{
    const std::optional<std::filesystem::path> nome = EscolheSalvar ? EscolheSalvar() : std::nullopt;
    if (!nome)
        return;
    // A 256-entry grey palette in blue, green, red order with the fourth byte zero, so index i is
    // grey level i and the pattern bytes can be written as indices.
    std::array<uint8_t, 256 * 4> tabela{};
    for (int i = 0; i < 256; ++i)
        tabela[size_t(4 * i)] = tabela[size_t(4 * i + 1)] = tabela[size_t(4 * i + 2)] = uint8_t(i);
    std::vector<uint8_t> linhas(size_t(kLado * kLado));
    for (int y = 0; y < kLado; ++y)  // bottom row first
        memcpy(linhas.data() + y * kLado, padrao_.data() + (kLado - 1 - y) * kLado, kLado);
    TDIB dib;
    dib.NovaImagem(kLado, kLado, 8, false, 256, tabela.data(), linhas.data(), false);
    if (const WriteResult w = dib.SaveToFile(*nome); !w)
        MessageDlg(w.error, MsgIcon::Error, mbOK);
}

void TFormBrush::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Each showing starts a fresh history whose first entry is the pattern as shown.
    PosicaoHistorico = UltimoHistorico = 0;
    historico_ = {};
    AdicionaImagemUndo();
    MostraDesenho();
    // The pencil is chosen each time the dialog opens.
    TbLapis->setChecked(true);
    Ferramenta = bdLapis;
}

void TFormBrush::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // Only the history is dropped on hide; the pattern is kept.
    historico_ = {};
}

bool TFormBrush::AtalhoHistorico(QKeyEvent* k)
{
    // Ctrl+Z undoes and Ctrl+Shift+Z redoes; other modifiers such as Alt are not checked.
    if (k->key() != Qt::Key_Z || !(k->modifiers() & Qt::ControlModifier))
        return false;
    if (k->modifiers() & Qt::ShiftModifier)
        Refazer();
    else
        Desfazer();
    return true;
}

bool TFormBrush::eventFilter(QObject* o, QEvent* e)
{
    // Accepting the shortcut override makes Qt deliver Ctrl+Z as an ordinary key press, so it
    // reaches AtalhoHistorico below.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Z && (k->modifiers() & Qt::ControlModifier)) {
            e->accept();  // the edit's own undo never takes it
            return true;
        }
    }
    if (e->type() == QEvent::KeyPress && AtalhoHistorico(static_cast<QKeyEvent*>(e)))
        return true;
    return QDialog::eventFilter(o, e);
}

// ---- the enlarged view ----

TBrushGrade::TBrushGrade(TFormBrush& dono, QWidget* parent) : QWidget(parent), dono_(dono)
{
    setObjectName("ImgEdit");
    // The editor's pencil.
    setCursor(CursorEditor(2, false, devicePixelRatioF()));
}

void TBrushGrade::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, dono_.grade_);
}

void TBrushGrade::mousePressEvent(QMouseEvent* e)
{
    // The button is remembered for the whole drag, because move events report no single button.
    dono_.botaoDireito_ = e->button() == Qt::RightButton;
    dono_.desenhando_ = true;
    const QPoint pt = e->position().toPoint();
    dono_.DesenhaFigura(pt.x(), pt.y(), dono_.botaoDireito_);
}

void TBrushGrade::mouseMoveEvent(QMouseEvent* e)
{
    // Moves without a press, as with mouse tracking, draw nothing.
    if (!dono_.desenhando_)
        return;
    const QPoint pt = e->position().toPoint();
    dono_.DesenhaFigura(pt.x(), pt.y(), dono_.botaoDireito_);
}

void TBrushGrade::mouseReleaseEvent(QMouseEvent*)
{
    // Each stroke becomes one history step when the button is released.
    dono_.desenhando_ = dono_.botaoDireito_ = false;
    dono_.AdicionaImagemUndo();
}
