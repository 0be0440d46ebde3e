/*
 * Runs the Lights dialog: a 289-pixel preview of the picture with a marker for each light, plus
 * controls that edit the current light. Light 1 is the global ambient light, edited only by
 * SeAmbiente and TbAmbiente; lights 2 to Quantidade are placed lights with markers, and the other
 * fields edit them. Each spin and slider pair is a Campo row bound to a TLuz member, so SpinMudou
 * and BarraMudou write the current light, AjustaValores reads it back, and Reagir blocks the
 * echoes. A full render goes out through OnVisualizar after a drag, a slider release or a
 * one-second pause in typing.
 */
#include "editor/ui/Eg_luz.h"

#include "controls/EdSpinEdit.h"
#include "controls/EdTrackBar.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// kLadoMostrador is the preview's side in pixels. kQuadrado is the most the picture's longer side
// is scaled to, which leaves (289 - 256) / 2 = 16 pixels of border for markers that stand off the
// picture.
constexpr int kLadoMostrador = 289;
constexpr int kQuadrado = 256;
constexpr uint32_t kBranco = 0xFFFFFF, kPreto = 0;

RasterRect Raster(TRect r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
// An all-zero rectangle counts as none. AplicaLampadas clears RectDirecao to that for lights that
// are not spots, so MouseDown never hits it.
bool Vazio(TRect r) { return r.Left == 0 && r.Top == 0 && r.Right == 0 && r.Bottom == 0; }

}  // namespace

// ---- the preview ----

void TEdLuzMostrador::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Wraps the plane's bytes in a QImage without copying, as 32-bit RGB with a stride of Width *
    // 4; the wrapper lives only for this paint.
    if (Imagem && !Imagem->Empty())
        p.drawImage(0, 0, QImage(Imagem->Bytes(), Imagem->Width(), Imagem->Height(), Imagem->Width() * 4,
                                 QImage::Format_RGB32));
}

void TEdLuzMostrador::mousePressEvent(QMouseEvent* e)
{
    // Only left presses and releases are passed on. Moves are passed on with any buttons, and
    // MouseMove ignores them unless a drag has started.
    if (e->button() == Qt::LeftButton && OnDown)
        OnDown(e->position().toPoint());
}

void TEdLuzMostrador::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMove)
        OnMove(e->position().toPoint());
}

void TEdLuzMostrador::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && OnUp)
        OnUp(e->position().toPoint());
}

// ---- the dialog ----

TEdLuz::TEdLuz(QWidget* parent) : QDialog(parent)
{
    setObjectName("EdLuz");
    setWindowTitle("Lights");
    setFixedSize(584, 408);
    // A replaceable hook: it edits c in place and returns false on cancel, leaving c as it was.
    EscolheCor = [this](QColor& c) {
        const QColor n = QColorDialog::getColor(c, this);
        if (!n.isValid())
            return false;
        c = n;
        return true;
    };

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    panel->setGeometry(8, 8, 293, 293);
    ImgMostrador = new TEdLuzMostrador(panel);
    ImgMostrador->setObjectName("ImgMostrador");
    ImgMostrador->setGeometry(2, 2, kLadoMostrador, kLadoMostrador);
    // The preview paints mostrador_ through this pointer, so it shows whatever AplicaLampadas drew
    // last.
    ImgMostrador->Imagem = &mostrador_;
    ImgMostrador->OnDown = [this](QPoint p) { MouseDown(p); };
    ImgMostrador->OnMove = [this](QPoint p) { MouseMove(p); };
    ImgMostrador->OnUp = [this](QPoint p) { MouseUp(p); };

    auto label = [](QWidget* parent, const char* nome, const char* texto, int x, int y, int w = 70) {
        auto* l = new QLabel(texto, parent);
        l->setObjectName(nome);
        l->setGeometry(x, y, w, 18);
        return l;
    };
    auto spin = [](QWidget* parent, const char* nome, int32_t mn, int32_t mx, int len, int x, int y, int w) {
        auto* s = new TEdSpinEdit(parent);
        s->setObjectName(nome);
        s->MinValue = mn, s->MaxValue = mx;
        if (len)
            s->setMaxLength(len);
        s->setGeometry(x, y, w, 22);
        return s;
    };
    auto barra = [](QWidget* parent, const char* nome, int mx, int x, int y) {
        auto* t = new TEdTrackBar(parent);
        t->setObjectName(nome);
        t->setRange(0, mx);
        t->setGeometry(x, y, 120, 21);
        return t;
    };

    QLabel* lbModelo = label(this, "LbModelo", "Model", 312, 12, 44);
    CbModelo = new QComboBox(this);
    CbModelo->setObjectName("CbModelo");
    CbModelo->addItems({"Ambient", "Omni", "Spot Light"});  // sorted: the index is the kind
    // No model is selected until AjustaValores sets the current light's model.
    CbModelo->setCurrentIndex(-1);
    CbModelo->setGeometry(358, 9, 120, 24);
    QLabel* lbCor = label(this, "LbColor", "Color", 490, 12, 36);
    PnCor = new QFrame(this);
    PnCor->setObjectName("PnCor");
    PnCor->setFrameStyle(QFrame::Box | QFrame::Plain);
    PnCor->setAutoFillBackground(true);
    PnCor->setGeometry(530, 10, 28, 21);
    // PnCor acts as a button through the event filter: a mouse release on it opens the colour
    // chooser.
    PnCor->installEventFilter(this);

    BtAdiciona = new QPushButton("Add", this);
    BtRemove = new QPushButton("Remove", this);
    BtProximo = new QPushButton("Next", this);
    BtAnterior = new QPushButton("Prior", this);
    int x = 312;
    for (QPushButton* b : {BtAdiciona, BtRemove, BtProximo, BtAnterior}) {
        b->setGeometry(x, 40, 62, 24);
        // Keeps these four from becoming the default button that Enter presses when they have
        // focus.
        b->setAutoDefault(false);
        x += 66;
    }
    BtAdiciona->setObjectName("BtAdiciona");
    BtRemove->setObjectName("BtRemove");
    BtProximo->setObjectName("BtProximo");
    BtAnterior->setObjectName("BtAnterior");

    auto* gbPos = new QGroupBox(" Position ", this);
    gbPos->setObjectName("GbPosicao");
    gbPos->setGeometry(312, 70, 264, 82);
    QLabel* lbH = label(gbPos, "LbHorizontal", "Horizontal", 8, 24);
    // The X and Y limits here are provisional; showEvent replaces them with -2 and 3 times the
    // picture's width and height.
    SeHorizontal = spin(gbPos, "SeHorizontal", -2, 3, 0, 78, 22, 60);
    QLabel* lbV = label(gbPos, "LbVertical", "Vertical", 8, 52);
    SeVertical = spin(gbPos, "SeVertical", -2, 3, 0, 78, 50, 60);
    QLabel* lbD = label(gbPos, "LbDirecao", "Direction", 146, 24, 56);
    SeDirecao = spin(gbPos, "SeDirecao", 0, 359, 3, 200, 22, 48);
    QLabel* lbD2 = label(gbPos, "LbDirecao2", "o", 250, 20, 10);
    QLabel* lbA = label(gbPos, "LbAltura", "Altitude", 146, 52, 56);
    SeAltitude = spin(gbPos, "SeAltitude", 1, 200, 3, 200, 50, 48);

    auto* gbProp = new QGroupBox(" Properties ", this);
    gbProp->setObjectName("GbPropriedades");
    gbProp->setGeometry(312, 156, 264, 152);
    // One row per property. The slider's maximum is given apart from the spin's range, and a len
    // of 0 skips setMaxLength.
    struct Linha {
        const char* nome;
        const char* texto;
        const char* unidade;
        int32_t mn, mx, len, barraMax;
        TEdSpinEdit** se;
        TEdTrackBar** tb;
        int32_t TLuz::*valor;
    } linhas[] = {
        {"Brilho", "Bright", "%", 0, 400, 0, 400, &SeBrilho, &TbBrilho, &TLuz::Brilho},
        {"Raio", "Lightning", "%", 0, 200, 3, 200, &SeRaio, &TbRaio, &TLuz::Raio},
        {"Elevacao", "Elevation", "o", 0, 90, 2, 90, &SeElevacao, &TbElevacao, &TLuz::Elevacao},
        {"Abertura", "Opening", "o", 1, 180, 3, 180, &SeAbertura, &TbAbertura, &TLuz::Abertura},
        {"Penumbra", "Penumbra", "%", 0, 0, 0, 100, &SePenumbra, &TbPenumbra, &TLuz::Penumbra},
    };
    // Each row's name label and unit label are kept so that AjustaEstadoPeloModelo can grey them
    // out with their field.
    QWidget* rotulosProp[5][2];
    int y = 20;
    int k = 0;
    for (const Linha& l : linhas) {
        const QByteArray n = l.nome;
        // Object names are built from the row name: Brilho gives LbBrilho, TbBrilho, SeBrilho and
        // LbBrilho2.
        rotulosProp[k][0] = label(gbProp, "Lb" + n, l.texto, 8, y + 2, 64);
        *l.tb = barra(gbProp, "Tb" + n, l.barraMax, 72, y);
        *l.se = spin(gbProp, "Se" + n, l.mn, l.mx, l.len, 196, y, 48);
        rotulosProp[k][1] = label(gbProp, "Lb" + n + "2", l.unidade, 248, y + 2, 12);
        y += 26;
        ++k;
    }

    auto* gbGlobal = new QGroupBox(" Global ", this);
    gbGlobal->setObjectName("GroupBox1");
    gbGlobal->setGeometry(312, 312, 264, 54);
    label(gbGlobal, "Label5", "Ambient Light", 4, 24, 88);
    // The spin lines up with the properties' spins above, wide enough for "400" beside its arrows.
    TbAmbiente = barra(gbGlobal, "TbAmbiente", 400, 92, 22);
    // Narrows the slider after barra's 120-pixel geometry.
    TbAmbiente->setGeometry(92, 22, 104, 21);
    SeAmbiente = spin(gbGlobal, "SeAmbiente", 0, 400, 0, 198, 22, 48);
    label(gbGlobal, "Label8", "%", 248, 24, 10);

    BtOk = new QPushButton("&OK", this);
    BtOk->setObjectName("BtOk");
    BtOk->setGeometry(420, 376, 74, 25);
    BtCancel = new QPushButton("&Cancel", this);
    BtCancel->setObjectName("BtCancel");
    BtCancel->setGeometry(502, 376, 74, 25);

    // Order matters: the last row, SeAmbiente, always edits light 1, and the loops bounded by k +
    // 1 < size skip it for placed lights. That row and SeBrilho both name TLuz::Brilho, but of
    // different lights.
    campos_ = {
        {SeHorizontal, nullptr, &TLuz::X, {lbH, nullptr}},
        {SeVertical, nullptr, &TLuz::Y, {lbV, nullptr}},
        {SeDirecao, nullptr, &TLuz::Direcao, {lbD, lbD2}},
        {SeAltitude, nullptr, &TLuz::Altitude, {lbA, nullptr}},
        {SeBrilho, TbBrilho, &TLuz::Brilho, {rotulosProp[0][0], rotulosProp[0][1]}},
        {SeRaio, TbRaio, &TLuz::Raio, {rotulosProp[1][0], rotulosProp[1][1]}},
        {SeElevacao, TbElevacao, &TLuz::Elevacao, {rotulosProp[2][0], rotulosProp[2][1]}},
        {SeAbertura, TbAbertura, &TLuz::Abertura, {rotulosProp[3][0], rotulosProp[3][1]}},
        {SePenumbra, TbPenumbra, &TLuz::Penumbra, {rotulosProp[4][0], rotulosProp[4][1]}},
        {SeAmbiente, TbAmbiente, &TLuz::Brilho, {nullptr, nullptr}},
    };
    for (size_t i = 0; i < campos_.size(); ++i) {
        const Campo& c = campos_[i];
        // Rows are captured by index, and each lambda reads its row from campos_ when it fires.
        connect(c.se, &QLineEdit::textChanged, this, [this, i] { SpinMudou(campos_[i]); });
        c.se->installEventFilter(this);
        // Filters on the arrow buttons let eventFilter hold Reagir off during a press and take the
        // value on release.
        c.se->UpButton()->installEventFilter(this);
        c.se->DownButton()->installEventFilter(this);
        if (c.tb) {
            // During a drag, valueChanged updates the light with no preview because barraSolta_ is
            // false. The release hook raises barraSolta_, so the final BarraMudou also calls
            // Visualiza.
            connect(c.tb, &QSlider::valueChanged, this, [this, i] { BarraMudou(campos_[i]); });
            c.tb->OnMouseUp = [this, i](QMouseEvent*) {
                barraSolta_ = true;
                BarraMudou(campos_[i]);
                barraSolta_ = false;
            };
            // Moved with the keys, a slider previews when the key is let go, as after a drag.
            c.tb->installEventFilter(this);
        }
    }
    // AjustaBotoesPelaQuantidade greys the labels flagged porQuantidade while only light 1 exists.
    lbModelo->setProperty("porQuantidade", true);
    lbCor->setProperty("porQuantidade", true);

    TempoDigitacao = new QTimer(this);
    TempoDigitacao->setObjectName("TempoDigitacao");
    // The timeout stops the timer, and each key or arrow release starts it again, so the preview
    // comes one second after the last edit.
    TempoDigitacao->setInterval(1000);
    connect(TempoDigitacao, &QTimer::timeout, this, [this] {
        TempoDigitacao->stop();
        AplicaLampadas();
        Visualiza();
    });

    connect(BtAdiciona, &QPushButton::clicked, this, [this] {
        // A new light goes after the last one and becomes current. It starts from LuzPadrao and
        // takes the model shown in the combo, if one is selected.
        if (Quantidade >= kMaxLuzes)
            return;
        ++Quantidade;
        TLuz& nova = Lampada(Quantidade);
        nova = LuzPadrao();
        if (CbModelo->currentIndex() >= 0)
            nova.Modelo = TLampadaModelo(CbModelo->currentIndex());
        LuzAtual = Quantidade;
        AjustaValores(LuzAtual);
        AjustaEstadoPeloModelo();
        AjustaBotoesPelaQuantidade();
        AplicaLampadas();
        Visualiza();
    });
    connect(BtRemove, &QPushButton::clicked, this, [this] {
        // Light 1 can't be removed. Later lights move down one slot and the freed last slot is
        // reset: with Quantidade 4 and LuzAtual 3, light 4 moves to slot 3, slot 4 is cleared,
        // Quantidade becomes 3 and LuzAtual stays 3.
        if (Quantidade <= 1 || LuzAtual < 2)
            return;
        for (int32_t i = LuzAtual; i < Quantidade; ++i)
            Lampada(i) = Lampada(i + 1);
        Lampada(Quantidade) = TLuz{};
        --Quantidade;
        // Removing the last light moves the current light to the one before it.
        if (LuzAtual > Quantidade)
            --LuzAtual;
        AjustaValores(LuzAtual);
        AjustaEstadoPeloModelo();
        AjustaBotoesPelaQuantidade();
        AplicaLampadas();
        Visualiza();
    });
    connect(BtProximo, &QPushButton::clicked, this, [this] {
        // Cycling visits only the placed lights 2 to Quantidade. Next from the last goes to 2, and
        // Prior from 2 goes to the last; with 4 lights, Next runs 2, 3, 4, 2.
        if (Quantidade >= 2)
            MudaPara(LuzAtual + 1 > Quantidade ? 2 : LuzAtual + 1);
    });
    connect(BtAnterior, &QPushButton::clicked, this, [this] {
        if (Quantidade >= 2)
            MudaPara(LuzAtual <= 2 ? Quantidade : LuzAtual - 1);
    });
    // activated fires only on a user's choice, so AjustaValores setting the index does not come
    // back here. The combo's index is the TLampadaModelo value.
    connect(CbModelo, &QComboBox::activated, this, [this](int i) {
        if (LuzAtual < 2)
            return;
        Lampada(LuzAtual).Modelo = TLampadaModelo(i);
        AjustaEstadoPeloModelo();
        AjustaValores(LuzAtual);
        AplicaLampadas();
        Visualiza();
    });
    connect(BtOk, &QPushButton::clicked, this, [this] {
        // Resultado is 1 for OK and -1 for Cancel. showEvent resets it to -1, so any other way of
        // closing counts as cancel.
        Resultado = 1;
        accept();
    });
    connect(BtCancel, &QPushButton::clicked, this, [this] {
        Resultado = -1;
        reject();
    });

    // Light 1, the global ambient light.
    Lampadas[0] = LuzGlobal();
    // A preview whose memory cannot be had stays empty and shows nothing (its drawing
    // checks every pixel against the plane).
    (void)fundo_.Create(kLadoMostrador, kLadoMostrador);
    mostrador_ = fundo_;
    // Until a picture is known, the image area is the centred 256-pixel square, from 16 to 272 on
    // both axes.
    RectImagem = {(kLadoMostrador - kQuadrado) / 2, (kLadoMostrador - kQuadrado) / 2,
                  (kLadoMostrador - kQuadrado) / 2 + kQuadrado, (kLadoMostrador - kQuadrado) / 2 + kQuadrado};
    // AjustaValores(1) loads only the ambient field, from light 1.
    AjustaValores(1);
    AjustaEstadoPeloModelo();
    AjustaBotoesPelaQuantidade();
}

TPoint TEdLuz::ParaMostrador(TPoint p) const
{
    // In 64 bits, and held far enough inside the 32-bit range that a marker and its handle
    // around the point never overflow; a point that far out shows nowhere on the preview.
    static constexpr int64_t kLonge = int64_t(1) << 24;
    // Scales a picture coordinate and shifts it by the image area's origin: with FatorEscala 0.5
    // and Left 16, X = 100 maps to 66.
    auto eixo = [](int32_t v, float fator, int32_t origem) {
        return int32_t(std::clamp<int64_t>(int64_t(RoundHalfEven(double(v) * fator)) + origem, -kLonge, kLonge));
    };
    return {eixo(p.X, FatorEscala, RectImagem.Left), eixo(p.Y, FatorEscala, RectImagem.Top)};
}

TPoint TEdLuz::ParaImagem(TPoint p) const
{
    // The inverse of ParaMostrador: with FatorEscala 0.5 and Left 16, preview x 66 maps back to
    // 100.
    return {RoundHalfEven(double(p.X - RectImagem.Left) / FatorEscala),
            RoundHalfEven(double(p.Y - RectImagem.Top) / FatorEscala)};
}

void TEdLuz::showEvent(QShowEvent* e)
{
    if (OnHelpEntrada)
        OnHelpEntrada("ed_luzes.htm");
    (void)fundo_.Create(kLadoMostrador, kLadoMostrador);  // as in the constructor
    mostrador_ = fundo_;
    const int32_t w = BitmapOriginal.Largura(), h = BitmapOriginal.Altura();
    // The longer side is scaled to 256 and the other in proportion, and the max with 1 keeps an
    // empty picture from dividing by zero. A 1024 x 512 picture gives factor 0.25 and a 256 x 128
    // area from (16, 80) to (272, 208).
    FatorEscala = float(double(kQuadrado) / std::max({w, h, 1}));
    const int32_t sw = RoundHalfEven(double(w) * FatorEscala), sh = RoundHalfEven(double(h) * FatorEscala);
    RectImagem = {(kLadoMostrador - sw) / 2, (kLadoMostrador - sh) / 2, (kLadoMostrador - sw) / 2 + sw,
                  (kLadoMostrador - sh) / 2 + sh};
    // A light may stand a little way off the picture, never further than twice its size.
    const int32_t lw = std::max(w, 1), lh = std::max(h, 1);
    // With width 100, X may run from -200 to 300. Stored lights outside the new limits are clamped
    // into them below.
    SeHorizontal->MinValue = -2 * lw, SeHorizontal->MaxValue = 3 * lw;
    SeVertical->MinValue = -2 * lh, SeVertical->MaxValue = 3 * lh;
    for (int32_t i = 2; i <= Quantidade; ++i) {
        TLuz& l = Lampada(i);
        l.X = std::clamp(l.X, SeHorizontal->MinValue, SeHorizontal->MaxValue);
        l.Y = std::clamp(l.Y, SeVertical->MinValue, SeVertical->MaxValue);
    }
    // Opening starts on light 2 when it exists, and otherwise on the ambient light.
    Resultado = -1;
    Reagir = true;
    LuzAtual = 1;
    AjustaValores(1);
    if (Quantidade > 1) {
        LuzAtual = 2;
        AjustaValores(2);
    }
    AjustaEstadoPeloModelo();
    AjustaBotoesPelaQuantidade();
    AplicaLampadas();
    Visualiza();
    ModoMouse = lmNulo;
    QDialog::showEvent(e);
}

void TEdLuz::done(int r)
{
    // Stops a pending typing preview so that it can't fire after closing, calls OnFechar, and
    // frees both planes, which showEvent creates again.
    TempoDigitacao->stop();
    if (OnFechar)
        OnFechar();
    fundo_ = Plane32();
    mostrador_ = Plane32();
    QDialog::done(r);
}

void TEdLuz::Visualiza()
{
    if (OnVisualizar)
        OnVisualizar();
}

void TEdLuz::AplicaLuzes(const TImagem32& bmp)
{
    filtros_.OnProgresso = OnProgresso;
    // BitmapOriginal's width is used when it has one, and bmp's own width otherwise; the preview
    // is then rebuilt from the lit result.
    const int32_t largura = BitmapOriginal.Largura() > 0 ? BitmapOriginal.Largura() : bmp.Largura;
    filtros_.AplicaLuzes(bmp, Lampadas.data(), Quantidade, largura);
    AtualizaMostrador(bmp);
}

void TEdLuz::AtualizaMostrador(const TImagem32& bmp)
{
    // There is nothing to draw into when the plane could not be created.
    if (fundo_.Empty())
        return;
    // The border around the image area stays black.
    fundo_.Fill(kPreto);
    const int32_t dw = RectImagem.Right - RectImagem.Left, dh = RectImagem.Bottom - RectImagem.Top;
    if (bmp.Bits && bmp.Largura > 0 && bmp.Altura > 0 && dw > 0 && dh > 0) {
        // Nearest neighbour: the source pixel under each destination pixel's centre.
        for (int32_t j = 0; j < dh; ++j) {
            const int32_t y = RectImagem.Top + j;
            if (y < 0 || y >= fundo_.Height())
                continue;
            // Reads the source row under the centre of destination row j, (2j + 1) * H / (2 * dh),
            // in 64 bits so large pictures don't overflow. With H 512 shown in dh 128, row 0 reads
            // source row 2 and row 1 reads row 6.
            const int32_t sy = int32_t((int64_t(2 * j + 1) * bmp.Altura) / (2 * int64_t(dh)));
            const uint8_t* src = bmp.Linha(std::min(sy, bmp.Altura - 1));
            uint32_t* dst = fundo_.Row(y);
            for (int32_t i = 0; i < dw; ++i) {
                const int32_t x = RectImagem.Left + i;
                if (x < 0 || x >= fundo_.Width())
                    continue;
                const int32_t sx = std::min(int32_t((int64_t(2 * i + 1) * bmp.Largura) / (2 * int64_t(dw))),
                                            bmp.Largura - 1);
                const uint8_t* p = src + size_t(sx) * 4;
                // The pixel's first three bytes go into the low, middle and high bytes of the
                // RGB32 value, and the top byte stays zero.
                dst[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            }
        }
    }
    // Markers are drawn again over the new background.
    AplicaLampadas();
}

void TEdLuz::AplicaLampadas()
{
    // Each pass starts from a fresh copy of fundo_, so markers are never drawn twice. NotXor is
    // set for the whole pass, and the earlier state is restored afterwards.
    mostrador_ = fundo_;
    if (mostrador_.Empty())
        return;
    mostrador_.SaveState();
    mostrador_.State.Mode = PenMode::NotXor;
    for (int32_t i = 2; i <= Quantidade; ++i) {
        TLuz& l = Lampada(i);
        const TPoint P = ParaMostrador({l.X, l.Y});
        // The hit rectangles are recomputed and stored in each light, so MouseDown tests against
        // what was last drawn: a 20-pixel square centred on the light and a smaller disc inside
        // it.
        l.RectMarca = {P.X - 10, P.Y - 10, P.X + 10, P.Y + 10};
        l.RectDisco = {l.RectMarca.Left + 3, l.RectMarca.Top + 3, l.RectMarca.Right - 2, l.RectMarca.Bottom - 2};
        TPoint H;
        if (l.Modelo == lmSpot) {
            // A spot's handle is the point 30 pixels above the light, turned by Direcao - 90
            // through RotacionaPontoHorario, and its hit box is a 10-pixel square.
            H = RotacionaPontoHorario(P, {P.X, P.Y - 30}, l.Direcao - 90);
            l.RectDirecao = {H.X - 5, H.Y - 5, H.X + 5, H.Y + 5};
        } else {
            l.RectDirecao = {};
        }
        mostrador_.State.Brush = BrushStyle::Solid;
        mostrador_.State.BrushColour = kPreto;
        mostrador_.State.PenColour = kBranco;
        DrawEllipse(mostrador_, Raster(l.RectDisco));
        if (l.Modelo == lmSpot) {
            DrawEllipse(mostrador_, {l.RectDirecao.Left + 1, l.RectDirecao.Top + 1, l.RectDirecao.Right,
                                     l.RectDirecao.Bottom});
            mostrador_.State.PenColour = kPreto;
            DrawLine(mostrador_, P.X, P.Y, H.X, H.Y);
        }
        mostrador_.State.PenColour = kPreto;
        // Only the current light gets the outline square, and a spot also gets one around its
        // handle.
        if (i == LuzAtual) {
            mostrador_.State.Brush = BrushStyle::Clear;
            DrawRectangle(mostrador_, Raster(l.RectMarca));
            if (l.Modelo == lmSpot)
                DrawRectangle(mostrador_, {l.RectDirecao.Left - 1, l.RectDirecao.Top - 1, l.RectDirecao.Right + 1,
                                           l.RectDirecao.Bottom + 1});
        }
    }
    mostrador_.RestoreState();
    ImgMostrador->update();
}

void TEdLuz::AjustaValores(int32_t i)
{
    // Sets the spin, then sets the slider with its signals blocked so that BarraMudou does not
    // write back.
    auto poe = [](const Campo& c, int32_t v) {
        c.se->SetValue(v);
        if (c.tb) {
            const QSignalBlocker quieto(c.tb);
            c.tb->setValue(v);
        }
    };
    const bool reagia = Reagir;
    // Light 1 fills only the ambient field, the last row.
    if (i == 1) {
        Reagir = false;
        poe(campos_.back(), Lampada(1).Brilho);
        Reagir = reagia;
        return;
    }
    // Indexes outside 2 to Quantidade leave the fields as they are.
    if (i < 2 || i > Quantidade)
        return;
    const TLuz& l = Lampada(i);
    // With Reagir false, SpinMudou ignores the textChanged that the spins emit here. The earlier
    // value is restored, not forced to true, so a caller that had Reagir false keeps it false.
    Reagir = false;
    {
        const QSignalBlocker quieto(CbModelo);
        CbModelo->setCurrentIndex(int(l.Modelo));
    }
    for (size_t k = 0; k + 1 < campos_.size(); ++k)
        poe(campos_[k], l.*campos_[k].valor);
    QPalette pal = PnCor->palette();
    pal.setColor(QPalette::Window, QColor(l.Vermelho, l.Verde, l.Azul));
    PnCor->setPalette(pal);
    Reagir = reagia;
}

void TEdLuz::AjustaEstadoPeloModelo()
{
    auto liga = [](const Campo& c, bool on) {
        c.se->setEnabled(on);
        if (c.tb)
            c.tb->setEnabled(on);
        for (QWidget* w : c.rotulos)
            if (w)
                w->setEnabled(on);
    };
    // The model comes from the combo, which AjustaValores has set to the current light's model.
    const int modelo = CbModelo->currentIndex();
    for (size_t k = 0; k + 1 < campos_.size(); ++k) {
        const Campo& c = campos_[k];
        // Placed-light fields need at least one placed light. Direction, elevation, opening and
        // penumbra need a spot; altitude and Lightning need omni or spot; position and brightness
        // work for any model. The ambient row is always enabled.
        bool on = Quantidade > 1;
        if (on && (c.se == SeDirecao || c.se == SeElevacao || c.se == SeAbertura || c.se == SePenumbra))
            on = modelo == lmSpot;
        else if (on && (c.se == SeAltitude || c.se == SeRaio))
            on = modelo == lmOmni || modelo == lmSpot;
        liga(c, on);
    }
    liga(campos_.back(), true);
}

void TEdLuz::AjustaBotoesPelaQuantidade()
{
    const bool varias = Quantidade > 1;
    BtRemove->setEnabled(varias);
    CbModelo->setEnabled(varias);
    PnCor->setEnabled(varias);
    for (QLabel* l : findChildren<QLabel*>())
        if (l->property("porQuantidade").toBool())
            l->setEnabled(varias);
    // Next and Prior need two placed lights, Quantidade 3, to have somewhere to go.
    BtProximo->setEnabled(Quantidade >= 3);
    BtAnterior->setEnabled(Quantidade >= 3);
    BtAdiciona->setEnabled(Quantidade < kMaxLuzes);
    // With no placed light, the colour swatch takes the button colour.
    if (!varias) {
        QPalette pal = PnCor->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Button));
        PnCor->setPalette(pal);
    }
}

void TEdLuz::MudaPara(int32_t i)
{
    // Changes the current light and redraws only the markers; no full preview is sent.
    LuzAtual = i;
    AjustaValores(i);
    AjustaEstadoPeloModelo();
    AplicaLampadas();
}

void TEdLuz::SpinMudou(const Campo& c)
{
    if (!Reagir)
        return;
    const QString t = c.se->text();
    // Partial text during typing is skipped.
    if (t.isEmpty() || t == "-" || t == "+")
        return;
    const bool global = c.se == SeAmbiente;
    // With the ambient light current, edits to placed-light fields go nowhere.
    if (!global && LuzAtual < 2)
        return;
    const int32_t v = c.se->GetValue();
    // The ambient field writes light 1 and any other field writes the current light. The slider
    // follows silently; the typing timer sends the preview.
    TLuz& alvo = Lampada(global ? 1 : LuzAtual);
    alvo.*c.valor = v;
    if (c.tb) {
        const QSignalBlocker quieto(c.tb);
        c.tb->setValue(v);
    }
}

void TEdLuz::BarraMudou(const Campo& c)
{
    const bool global = c.se == SeAmbiente;
    if (!global && LuzAtual < 2)
        return;
    // Reagir stays false while the spin is set, so its textChanged does not go back through
    // SpinMudou.
    Reagir = false;
    const int32_t v = c.tb->value();
    TLuz& alvo = Lampada(global ? 1 : LuzAtual);
    alvo.*c.valor = v;
    c.se->SetValue(v);
    Reagir = true;
    if (barraSolta_)
        Visualiza();
}

// A spin arrow's step happens on press while the handlers rest; at release the spin's
// value goes into the light, so the click is never lost.
void TEdLuz::TomaSpin(TEdSpinEdit* se)
{
    for (const Campo& c : campos_)
        if (c.se == se)
            SpinMudou(c);
}

void TEdLuz::ReiniciaTempo()
{
    // One second of quiet (the timer's interval).
    TempoDigitacao->start();
}

bool TEdLuz::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyRelease && qobject_cast<TEdTrackBar*>(o)) {
        const auto* k = static_cast<QKeyEvent*>(e);
        const int t = k->key();
        const bool move = t == Qt::Key_Left || t == Qt::Key_Right || t == Qt::Key_Up || t == Qt::Key_Down ||
                          t == Qt::Key_PageUp || t == Qt::Key_PageDown || t == Qt::Key_Home || t == Qt::Key_End;
        // Auto-repeat releases are skipped, so holding an arrow key previews once, on the real
        // release.
        if (move && !k->isAutoRepeat())
            for (const Campo& c : campos_)
                if (c.tb == o) {
                    barraSolta_ = true;
                    BarraMudou(c);
                    barraSolta_ = false;
                }
        return QDialog::eventFilter(o, e);
    }
    if (o == PnCor) {
        // Only a release over an enabled swatch, with a placed light current, opens the chooser. A
        // chosen colour is shown and previewed.
        if (e->type() == QEvent::MouseButtonRelease && PnCor->isEnabled() && LuzAtual >= 2) {
            TLuz& l = Lampada(LuzAtual);
            QColor c(l.Vermelho, l.Verde, l.Azul);
            if (EscolheCor && EscolheCor(c)) {
                l.Vermelho = uint8_t(c.red()), l.Verde = uint8_t(c.green()), l.Azul = uint8_t(c.blue());
                AjustaValores(LuzAtual);
                Visualiza();
            }
        }
        return QDialog::eventFilter(o, e);
    }
    // An arrow button's parent is its TEdSpinEdit. Reagir is false while the button is held; on
    // release the spin's final value is taken and the timer restarts.
    if (auto* b = qobject_cast<TEdTimerSpeedButton*>(o)) {
        if (e->type() == QEvent::MouseButtonPress) {
            Reagir = false;
        } else if (e->type() == QEvent::MouseButtonRelease) {
            Reagir = true;
            TomaSpin(qobject_cast<TEdSpinEdit*>(b->parentWidget()));
            ReiniciaTempo();
        }
    } else if (e->type() == QEvent::KeyPress && qobject_cast<TEdSpinEdit*>(o)) {
        // Any key in a spin restarts the one-second timer.
        ReiniciaTempo();
    }
    return QDialog::eventFilter(o, e);
}

// ---- the mouse on the preview ----

void TEdLuz::MouseDown(QPoint p)
{
    Reagir = false;
    ModoMouse = lmNulo;
    const TPoint pt{p.x(), p.y()};
    // Light 1 has no marker, and empty rectangles are no target.
    for (int32_t i = 2; i <= Quantidade; ++i) {
        const TLuz& l = Lampada(i);
        TModoLampMouse modo = lmNulo;
        // The disc takes precedence over the handle. The first light in order that is hit becomes
        // current, and ModoMouse records a drag or a turn.
        if (!Vazio(l.RectDisco) && DentroDoRetangulo(pt, l.RectDisco))
            modo = lmArrastar;
        else if (!Vazio(l.RectDirecao) && DentroDoRetangulo(pt, l.RectDirecao))
            modo = lmGirar;
        if (modo != lmNulo) {
            LuzAtual = i;
            AjustaValores(i);
            AjustaEstadoPeloModelo();
            AplicaLampadas();
            ModoMouse = modo;
            break;
        }
    }
    Reagir = true;
}

int32_t TEdLuz::DirecaoPara(QPoint p) const
{
    const TLuz& l = Lampadas[size_t(LuzAtual - 1)];
    const int32_t a = RetornaGrau({l.X, l.Y}, ParaImagem({p.x(), p.y()}));
    // Shifts RetornaGrau's angle by 90 and wraps it: 0 gives 90, and 300 gives 30.
    return a < 270 ? a + 90 : a - 270;
}

void TEdLuz::MouseMove(QPoint p)
{
    if (ModoMouse == lmNulo || LuzAtual < 2)
        return;
    Reagir = false;
    TLuz& l = Lampada(LuzAtual);
    if (ModoMouse == lmArrastar) {
        // A drag clamps the point to the preview and moves the cursor back onto it, so a light
        // can't leave the preview: x = -15 becomes 0.
        const QPoint preso(std::clamp(p.x(), 0, ImgMostrador->width()), std::clamp(p.y(), 0, ImgMostrador->height()));
        if (preso != p)
            QCursor::setPos(ImgMostrador->mapToGlobal(preso));
        const TPoint q = ParaImagem({preso.x(), preso.y()});
        l.X = q.X, l.Y = q.Y;
    } else {
        l.Direcao = DirecaoPara(p);
    }
    // The fields and markers follow the drag, but the full preview waits for MouseUp.
    AjustaValores(LuzAtual);
    AplicaLampadas();
    Reagir = true;
}

void TEdLuz::MouseUp(QPoint p)
{
    if (ModoMouse != lmNulo && LuzAtual >= 2) {
        Reagir = false;
        TLuz& l = Lampada(LuzAtual);
        if (ModoMouse == lmArrastar) {
            // The release point held at the preview's edge, as the drag holds the cursor there.
            const TPoint q = ParaImagem({std::clamp(p.x(), 0, ImgMostrador->width()),
                                         std::clamp(p.y(), 0, ImgMostrador->height())});
            l.X = q.X, l.Y = q.Y;
        } else {
            l.Direcao = DirecaoPara(p);
        }
        AjustaValores(LuzAtual);
        // Visualiza runs once per drag or turn, on release.
        Visualiza();
        AplicaLampadas();
        Reagir = true;
    }
    // Reset even after a release that started no drag.
    ModoMouse = lmNulo;
}
