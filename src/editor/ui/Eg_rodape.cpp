/*
 * Builds the footer's one-line text from a TEdRodapeValores and keeps the label showing it.
 * TEdRodape stores the values, and each setter rebuilds the text only when a value really changes.
 * SetPainel creates the label and a hidden progress bar in the same place. IniciaProgresso shows
 * the bar instead of the label, and FinalizaProgresso swaps them back. Calls made before SetPainel
 * still store values and count rebuilds, but show nothing.
 */
#include "editor/ui/Eg_rodape.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// A coordinate in at least four characters, padded with '0' after the sign; a longer one
// is shown whole (a group of ten textures is 20480 pixels wide).
std::string Coordenada(int32_t n)
{
    // For example, -123 is already four characters long and is kept as it is. 7 or -5 go through
    // InteiroParaString4.
    const std::string s = std::to_string(n);
    return s.size() >= 4 ? s : InteiroParaString4(n);
}

// The label never gets narrower than this, even for short text.
constexpr int kLarguraMinimaLabel = 260;

}  // namespace

// Appends each enabled part in a fixed order, adding a separator only when something comes before
// it. For example, P1 (5, 7), P2 (12, 3) and the dimensions give the two points, " - ", then "  W:
// 7  H: 4".
std::string MontaTextoRodape(const TEdRodapeValores& v)
{
    std::string s;
    auto ponto = [](TPoint p) { return "(" + Coordenada(p.X) + ", " + Coordenada(p.Y) + ")"; };
    if (v.MostrarP1)
        s += ponto(v.P1);
    if (v.MostrarP2) {
        if (!s.empty())
            s += " - ";
        s += ponto(v.P2);
    }
    if (v.MostrarDimensao) {
        if (!s.empty())
            s += "  ";
        // The difference is taken in 64 bits, so points near the int32 limits do not overflow
        // before the absolute value is taken.
        s += "W: " + std::to_string(std::llabs(int64_t(v.P1.X) - v.P2.X)) +
             "  H: " + std::to_string(std::llabs(int64_t(v.P1.Y) - v.P2.Y));
    }
    // The colour block needs MostrarCores and at least one of RGB or alpha. With alpha alone, only
    // "A:n" is shown.
    if (v.MostrarCores && (v.MostrarRGB || v.MostrarAlfa)) {
        if (!s.empty())
            s += "    ";
        if (v.MostrarRGB) {
            s += "R:" + std::to_string(v.R) + ", G:" + std::to_string(v.G) + ", B:" + std::to_string(v.B);
            if (v.MostrarAlfa)
                s += ", A:" + std::to_string(v.A);
        } else {
            s += "A:" + std::to_string(v.A);
        }
    }
    if (v.SemFerramenta) {
        if (!s.empty())
            s += "    ";
        s += kTextoSemFerramenta;
    }
    // The text is cut, not rejected, past 255 characters.
    if (s.size() > 255)
        s.resize(255);
    return s;
}

// Deletes the label and bar this footer created.
TEdRodape::~TEdRodape()
{
    delete label_;
    delete barra_;
}

// A second call deletes the earlier widgets and builds new ones on the new panel. The bar is sized
// to the panel's width at this moment, less 4 px, and starts hidden behind the label.
void TEdRodape::SetPainel(QWidget* painel)
{
    delete label_;
    delete barra_;
    painel_ = painel;
    label_ = new QLabel(painel);
    label_->setObjectName("LbRodape");
    label_->setGeometry(5, 4, kLarguraMinimaLabel, 13);
    barra_ = new QProgressBar(painel);
    barra_->setObjectName("PbRodape");
    barra_->setTextVisible(false);
    barra_->setGeometry(2, 2, painel->width() - 4, 17);
    barra_->hide();
    label_->show();
}

// An equal value returns early, so repeated feeding of the same cursor position does not rebuild
// the text.
template <typename T>
void TEdRodape::Set(T& campo, const T& valor)
{
    if (campo == valor)
        return;
    campo = valor;
    AjustaLabel();
}

void TEdRodape::SetMostrarP1(bool b) { Set(v_.MostrarP1, b); }
void TEdRodape::SetMostrarP2(bool b) { Set(v_.MostrarP2, b); }
void TEdRodape::SetMostrarDimensao(bool b) { Set(v_.MostrarDimensao, b); }
void TEdRodape::SetMostrarCores(bool b) { Set(v_.MostrarCores, b); }
void TEdRodape::SetMostrarRGB(bool b) { Set(v_.MostrarRGB, b); }
void TEdRodape::SetMostrarAlfa(bool b) { Set(v_.MostrarAlfa, b); }
void TEdRodape::SetSemFerramenta(bool b) { Set(v_.SemFerramenta, b); }
void TEdRodape::SetP1(TPoint p) { Set(v_.P1, p); }
void TEdRodape::SetP2(TPoint p) { Set(v_.P2, p); }

// Rebuilds only when one of the four bytes differs.
void TEdRodape::RGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    if (r == v_.R && g == v_.G && b == v_.B && a == v_.A)
        return;
    v_.R = r, v_.G = g, v_.B = b, v_.A = a;
    AjustaLabel();
}

std::string TEdRodape::Texto() const { return MontaTextoRodape(v_); }

// Counts every rebuild, including those made before SetPainel. Then it sets the text and widens
// the label to the text's width plus 4 px, but never below 260.
void TEdRodape::AjustaLabel()
{
    ++reconstrucoes_;
    if (!label_)
        return;
    const QString t = QString::fromStdString(Texto());
    label_->setText(t);
    // As wide as its text, so that a long drag's points and size are never cut.
    const int largura = std::max(kLarguraMinimaLabel, label_->fontMetrics().horizontalAdvance(t) + 4);
    if (largura != label_->width())
        label_->resize(largura, label_->height());
}

// Resets the offset and fits the bar to the panel's current width, since the panel may have been
// resized since SetPainel.
void TEdRodape::IniciaProgresso(int32_t maximo)
{
    offset_ = 0;
    if (!barra_)
        return;
    barra_->setGeometry(2, 2, painel_->width() - 4, 17);
    barra_->setRange(0, maximo);
    barra_->setValue(0);
    SetMostrarProgresso(true);
}

// The shown value is the position plus the offset set through SomarNaBarra. For example, offset
// 100 and position 30 show 130.
void TEdRodape::SobreProgresso(int32_t posicao)
{
    if (barra_)
        barra_->setValue(CheckedAdd(posicao, offset_));
}

void TEdRodape::FinalizaProgresso() { SetMostrarProgresso(false); }

// Does nothing without a bar or when the bar is already in that state. Otherwise the bar and label
// swap visibility.
void TEdRodape::SetMostrarProgresso(bool b)
{
    if (!barra_ || b == GetMostrarProgresso())
        return;
    barra_->setVisible(b);
    label_->setVisible(!b);
}

bool TEdRodape::GetMostrarProgresso() const { return barra_ && !barra_->isHidden(); }

void TEdRodape::Repintar()
{
    if (label_)
        label_->repaint();
}
