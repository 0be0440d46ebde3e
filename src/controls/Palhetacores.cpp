/*
 * Shows a palette as a grid of squares drawn into an off-screen QImage. Setters change entradas_,
 * DesenhaQuadradoCor paints one square into imagem_, and paintEvent only copies imagem_ to the
 * screen. So a change appears only after its square is redrawn and update() runs.
 * AlteraTamanhoQuadrados derives the square size, snaps the widget to a whole grid and repaints
 * every square; resizes and changes of columns or count all pass through it. Clicks and arrow keys
 * move selecao_ through SetSelecao, which redraws the old and the new square.
 */
#include "controls/Palhetacores.h"

#include "controls/Barracor.h"
#include "platform/Numbers.h"
#include "platform/PaletteFile.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TPalhetaCores::TPalhetaCores(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // Entries must exist before anything draws. Slots the defaults do not fill stay kEntradaVazia.
    entradas_.assign(size_t(numCores_), kEntradaVazia);
    InicializaEntradas();
    resize(400, 100);
    // Called directly rather than left to a resize event. With 400x100, 16 columns and 20 rows the
    // squares are 25x5 and no snapping is needed.
    AlteraTamanhoQuadrados(false);
}

void TPalhetaCores::InicializaEntradas()
{
    // Copies no more than the shorter of the defaults and the entries. Entries past that keep
    // their values.
    const std::vector<TEntradaCorP> padrao = DefaultPaletteEntries(numCores_);
    // The last default entry is left as it is.
    for (size_t i = 0; i < padrao.size() && i < entradas_.size() && i + 1 < size_t(kDefaultPaletteSize); ++i)
        entradas_[i] = padrao[i];
}

// ---- entries ----

void TPalhetaCores::SetEntrada(int32_t i, const TEntradaCorP& e)
{
    if (Valido(i))
        entradas_[size_t(i)] = e;
}

// Like SetEntrada, these store without redrawing and ignore an index outside the entries.
void TPalhetaCores::SetEntradaR(int32_t i, uint8_t v) { SetCampo(i, &TEntradaCorP::R, v); }
void TPalhetaCores::SetEntradaG(int32_t i, uint8_t v) { SetCampo(i, &TEntradaCorP::G, v); }
void TPalhetaCores::SetEntradaB(int32_t i, uint8_t v) { SetCampo(i, &TEntradaCorP::B, v); }
void TPalhetaCores::SetEntradaA(int32_t i, uint8_t v) { SetCampo(i, &TEntradaCorP::A, v); }
void TPalhetaCores::SetEntradaTipo(int32_t i, TTipoCor v) { SetCampo(i, &TEntradaCorP::Tipo, v); }

TEntradaCorP TPalhetaCores::GetEntrada(int32_t i) const
{
    return Valido(i) ? entradas_[size_t(i)] : kEntradaVazia;
}

void TPalhetaCores::SetEntradaCor(int32_t i, const TEntradaCorP& e)
{
    if (!Valido(i))
        return;
    entradas_[size_t(i)] = e;
    DesenhaQuadradoCor(i, true);
    update();
}

void TPalhetaCores::SetEntradaCorXY(int32_t x, int32_t y, const TEntradaCorP& e)
{
    // The index can lie past the entries even after clamping: with 8 entries in 16 columns, column
    // 12 gives 12. Hence the check.
    const int32_t i = QuadradoApartirPosicao(x, y);
    if (!Valido(i))
        return;
    entradas_[size_t(i)] = e;
    DesenhaQuadradoCor(i, false);
    update();
}

int32_t TPalhetaCores::RetornaIndiceCor(const TEntradaCorP& e) const
{
    // First equal entry wins; -1 when none matches.
    for (size_t i = 0; i < entradas_.size(); ++i)
        if (entradas_[i] == e)
            return int32_t(i);
    return -1;
}

int32_t TPalhetaCores::RetornaIndiceCor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const
{
    // Ignores Tipo. The three-channel overload below also ignores A.
    for (size_t i = 0; i < entradas_.size(); ++i) {
        const TEntradaCorP& e = entradas_[i];
        if (e.R == r && e.G == g && e.B == b && e.A == a)
            return int32_t(i);
    }
    return -1;
}

int32_t TPalhetaCores::RetornaIndiceCor(uint8_t r, uint8_t g, uint8_t b) const
{
    for (size_t i = 0; i < entradas_.size(); ++i) {
        const TEntradaCorP& e = entradas_[i];
        if (e.R == r && e.G == g && e.B == b)
            return int32_t(i);
    }
    return -1;
}

void TPalhetaCores::SetSelecaoPelaCor(const TEntradaCorP& e)
{
    // An unknown colour leaves the selection as it was.
    if (const int32_t i = RetornaIndiceCor(e); i >= 0)
        SetSelecao(i);
}

std::string TPalhetaCores::RetornaSugestao(int32_t i) const
{
    const TEntradaCorP e = GetEntrada(i);
    // A is shown as a transparency percentage: A=255 gives 0 and A=0 gives 100. An index outside
    // the entries reads the empty entry.
    const int32_t t = 100 - RoundHalfEven(e.A / 255.0 * 100);
    return "(R:" + std::to_string(e.R) + ", G:" + std::to_string(e.G) + ", B:" + std::to_string(e.B) +
           ", A:" + std::to_string(t) + ")";
}

// ---- layout and selection ----

void TPalhetaCores::RecalculaLinhas() { linhas_ = std::max(numCores_ / Colunas(), 1); }

void TPalhetaCores::AlteraTamanhoQuadrados(bool invalida)
{
    // Integer division floors the size, and max keeps it at least 1 pixel. Width 410 over 16
    // columns gives 25, so the widget is resized to 400.
    largQ_ = std::max(width() / Colunas(), 1);
    altQ_ = std::max(height() / linhas_, 1);
    const QSize inteiro(Colunas() * largQ_, linhas_ * altQ_);
    if (size() != inteiro)
        resize(inteiro);  // comes back here through resizeEvent
    // Rebuilt only when the size changes. It starts in the Base colour, which shows wherever no
    // square is drawn.
    if (imagem_.size() != size()) {
        imagem_ = QImage(size(), QImage::Format_RGB32);
        imagem_.fill(palette().color(QPalette::Base));
    }
    if (invalida)
        update();
    PintaQuadrados();
}

int32_t TPalhetaCores::QuadradoApartirPosicao(int32_t x, int32_t y) const
{
    // Points outside the widget map to the nearest edge square. Example: (60, 12) with 25x5
    // squares is row 2, column 2, index 2*16+2 = 34.
    x = Clamp(x, 0, std::max(width() - 1, 0));
    y = Clamp(y, 0, std::max(height() - 1, 0));
    return (y / altQ_) * Colunas() + x / largQ_;
}

void TPalhetaCores::SetSelecao(int32_t v)
{
    // An invalid v is still stored; DesenhaQuadradoCor then draws nothing for it.
    if (v == selecao_)
        return;
    DesenhaQuadradoCor(selecao_, false);
    selecao_ = v;
    DesenhaQuadradoCor(selecao_, true);
    update();
}

void TPalhetaCores::SetNumColunas(int32_t v)
{
    if (v == numColunas_)
        return;
    numColunas_ = v;
    // Rows are entries over columns, floored and at least 1: 320 entries in 16 columns give 20
    // rows, and 8 entries give 1.
    RecalculaLinhas();
    AlteraTamanhoQuadrados(true);
}

void TPalhetaCores::SetNumCores(int32_t v)
{
    if (v == numCores_)
        return;
    numCores_ = v;
    // A negative count empties the vector while numCores_ keeps v. New slots are kEntradaVazia,
    // and existing entries keep their values.
    entradas_.resize(size_t(std::max(v, 0)), kEntradaVazia);
    RecalculaLinhas();
    AlteraTamanhoQuadrados(true);
}

void TPalhetaCores::SetControle3D(bool v)
{
    // No equality check, so the same value still repaints every square.
    controle3D_ = v;
    update();
    PintaQuadrados();
}

void TPalhetaCores::SetMostrarTexto(bool v)
{
    if (v != mostrarTexto_) {
        mostrarTexto_ = v;
        update();
    }
}

void TPalhetaCores::SetMostrarSelecao(bool v)
{
    if (v != mostrarSelecao_) {
        mostrarSelecao_ = v;
        update();
    }
}

// ---- drawing ----

void TPalhetaCores::DesenhaQuadradoCor(int32_t i, bool selecionado)
{
    if (!Valido(i) || imagem_.isNull())
        return;
    const TEntradaCorP& e = entradas_[size_t(i)];
    const QColor cor(e.R, e.G, e.B), face = palette().color(QPalette::Base);
    // Example: index 34 with 16 columns and 25x5 squares starts at (50, 10).
    QRect r((i % Colunas()) * largQ_, (i / Colunas()) * altQ_, largQ_, altQ_);
    QPainter p(&imagem_);
    QColor caneta = face;
    // In 3D mode the outline pen is the colour itself, so no grid line shows. In flat mode the
    // outline is the Base colour.
    if (controle3D_) {
        p.fillRect(r, face);
        PintaChanfro(p, r, bvLowered, 2);
        caneta = cor;
    }
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (selecionado && mostrarSelecao_) {
        if (controle3D_) {
            p.fillRect(r, cor);
            PintaMoldurasAninhadas(p, r, {Qt::black, Qt::white, Qt::black});
        } else {
            // Three filled rectangles: white frame, black frame, white frame, then the colour.
            const QColor cores[] = {Qt::white, Qt::black, Qt::white};
            // Each frame lies 1 pixel inside the last. The loop stops once the square is too small
            // for the next frame.
            for (int k = 0; k < 3; ++k) {
                const QRect q = r.adjusted(k, k, -k, -k);
                if (q.width() <= 0 || q.height() <= 0)
                    break;
                p.fillRect(q, cores[k]);
            }
            const QRect q = r.adjusted(3, 3, -3, -3);
            if (q.width() > 0 && q.height() > 0)
                p.fillRect(q, cor);
        }
    } else {
        p.fillRect(r, cor);
        p.setPen(caneta);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (mostrarTexto_ && (e.Tipo == tcBrilho || e.Tipo == tcTransp)) {
        const QRect t = r.adjusted(3, 3, -3, -3);
        if (t.width() > 0 && t.height() > 0) {
            // Each channel turns black or white for contrast: the colour (200, 50, 128) writes in
            // (0, 255, 0).
            p.setPen(QColor(e.R >= 128 ? 0 : 255, e.G >= 128 ? 0 : 255, e.B >= 128 ? 0 : 255));
            p.drawText(t, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, e.Tipo == tcBrilho ? "B" : "A");
        }
    }
}

void TPalhetaCores::PintaQuadrados()
{
    // Grid slots without an entry are skipped by DesenhaQuadradoCor. The selection is drawn last,
    // over its plain version.
    const int32_t total = Colunas() * linhas_;
    for (int32_t i = 0; i < total; ++i)
        DesenhaQuadradoCor(i, false);
    DesenhaQuadradoCor(selecao_, true);
    update();
}

void TPalhetaCores::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, imagem_);
}

void TPalhetaCores::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // If the new size is not a whole grid, this resizes once more and comes back with a size that
    // fits.
    AlteraTamanhoQuadrados(false);
}

void TPalhetaCores::focusInEvent(QFocusEvent* e)
{
    DesenhaQuadradoCor(selecao_, true);
    update();
    QWidget::focusInEvent(e);
}

void TPalhetaCores::focusOutEvent(QFocusEvent* e)
{
    DesenhaQuadradoCor(selecao_, true);
    update();
    QWidget::focusOutEvent(e);
}

// ---- mouse and keyboard ----

void TPalhetaCores::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    botao_ = e->button();
    pressionado_ = true;
    const QPoint pt = e->position().toPoint();
    SetSelecao(QuadradoApartirPosicao(pt.x(), pt.y()));
    if (TabStop())
        setFocus(Qt::MouseFocusReason);
}

void TPalhetaCores::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    const QPoint pt = e->position().toPoint();
    const int32_t i = QuadradoApartirPosicao(pt.x(), pt.y());
    // The hint changes only when the mouse enters another square. The shown tip is hidden so the
    // old text does not linger.
    if (i != indiceSugestao_) {
        QToolTip::hideText();
        setToolTip(QString::fromStdString(RetornaSugestao(i)));
        indiceSugestao_ = i;
    }
}

void TPalhetaCores::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    pressionado_ = false;
    if (OnMouseUp)
        OnMouseUp(e->button());
}

void TPalhetaCores::mouseDoubleClickEvent(QMouseEvent* e)
{
    QWidget::mouseDoubleClickEvent(e);
    if (OnDblClick)
        OnDblClick();
}

void TPalhetaCores::keyPressEvent(QKeyEvent* e)
{
    // Ignored, so the key goes on to the parent.
    if (!TabStop()) {
        e->ignore();
        return;
    }
    // T counts grid squares, not entries. With 16 columns and 320 squares: Right 319→0, Left
    // 0→319, Up 5→308 (bottom row, one column left), Down 310→310%16+1 = 7 (top row, one column
    // right).
    const int32_t C = Colunas(), T = C * linhas_, S = selecao_;
    int32_t n;
    switch (e->key()) {
    case Qt::Key_Space:
    case Qt::Key_Right: n = S + 1 > T - 1 ? 0 : S + 1; break;
    case Qt::Key_Left: n = S - 1 < 0 ? T - 1 : S - 1; break;
    case Qt::Key_Up:
        n = S == 0 ? T - 1 : (S < C ? T - C + S - 1 : S - C);
        break;
    case Qt::Key_Down:
        n = S == T - 1 ? 0 : (S + C > T - 1 ? (S % C) + 1 : S + C);
        break;
    case Qt::Key_Home: n = 0; break;
    case Qt::Key_End: n = T - 1; break;
    default: QWidget::keyPressEvent(e); return;
    }
    SetSelecao(n);
    e->accept();
}

// ---- files ----

bool TPalhetaCores::SaveToFile(const std::filesystem::path& name)
{
    const Result r = SavePaletteFile(name, entradas_);
    // Replaced on every call, so it reflects only the last save or load.
    erro_ = r.error;
    return r.ok;
}

bool TPalhetaCores::LoadFromFile(const std::filesystem::path& name)
{
    const Result r = LoadPaletteFile(name, entradas_);
    erro_ = r.error;
    // Only a successful load repaints.
    if (r) {
        update();
        PintaQuadrados();
    }
    return r.ok;
}

void TPalhetaCores::LoadFromBytes(const std::vector<uint8_t>& bytes)
{
    // Nothing is reported here; the grid is repainted whatever the bytes held.
    DecodePaletteInto(bytes, entradas_);
    update();
    PintaQuadrados();
}
