#pragma once
// TPalhetaCores: a grid of coloured squares, one per palette entry, with one selected
// entry, a hint naming the entry under the mouse, arrow-key movement (when it takes the
// focus) and loading and saving of the entries as a palette file. Entries of kind
// tcBrilho show the letter "B", of kind tcTransp "A".
//
// Columns, rows and squares are at least 1: a grid with no columns, fewer entries than
// columns or less room than columns still lays out. An index outside the entries is
// ignored by the setters and reads as five zeros.

#include "platform/PaletteEntry.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TPalhetaCores : public QWidget {
    Q_OBJECT
public:
    explicit TPalhetaCores(QWidget* parent = nullptr);

    std::function<void()> OnChange;  // kept for owners; the grid never raises it
    std::function<void()> OnDblClick;
    std::function<void(Qt::MouseButton)> OnMouseUp;

    // Entries.
    void SetEntrada(int32_t i, const TEntradaCorP& e);
    void SetEntradaR(int32_t i, uint8_t v);
    void SetEntradaG(int32_t i, uint8_t v);
    void SetEntradaB(int32_t i, uint8_t v);
    void SetEntradaA(int32_t i, uint8_t v);
    void SetEntradaTipo(int32_t i, TTipoCor v);
    TEntradaCorP GetEntrada(int32_t i) const;
    uint8_t GetEntradaR(int32_t i) const { return GetEntrada(i).R; }
    uint8_t GetEntradaG(int32_t i) const { return GetEntrada(i).G; }
    uint8_t GetEntradaB(int32_t i) const { return GetEntrada(i).B; }
    uint8_t GetEntradaA(int32_t i) const { return GetEntrada(i).A; }
    TTipoCor GetEntradaTipo(int32_t i) const { return GetEntrada(i).Tipo; }
    const std::vector<TEntradaCorP>& Entradas() const { return entradas_; }
    // Stores the entry and draws it as the selected square.
    void SetEntradaCor(int32_t i, const TEntradaCorP& e);
    // Stores the entry of the square under the point (a drop).
    void SetEntradaCorXY(int32_t x, int32_t y, const TEntradaCorP& e);
    TEntradaCorP RetornaCor() const { return GetEntrada(selecao_); }
    int32_t RetornaIndiceCor(const TEntradaCorP& e) const;
    int32_t RetornaIndiceCor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const;
    int32_t RetornaIndiceCor(uint8_t r, uint8_t g, uint8_t b) const;
    void SetSelecaoPelaCor(const TEntradaCorP& e);
    std::string RetornaSugestao(int32_t i) const;

    // Layout and selection.
    void AlteraTamanhoQuadrados(bool invalida);
    int32_t QuadradoApartirPosicao(int32_t x, int32_t y) const;
    int32_t Selecao() const { return selecao_; }
    void SetSelecao(int32_t v);
    int32_t NumColunas() const { return numColunas_; }
    void SetNumColunas(int32_t v);
    int32_t NumCores() const { return numCores_; }
    void SetNumCores(int32_t v);
    int32_t NumLinhas() const { return linhas_; }
    int32_t LarguraQuadrado() const { return largQ_; }
    int32_t AlturaQuadrado() const { return altQ_; }
    bool Controle3D() const { return controle3D_; }
    void SetControle3D(bool v);
    bool MostrarTexto() const { return mostrarTexto_; }
    void SetMostrarTexto(bool v);
    bool MostrarSelecao() const { return mostrarSelecao_; }
    void SetMostrarSelecao(bool v);
    // The arrow keys work only when the grid takes the focus.
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool v) { setFocusPolicy(v ? Qt::StrongFocus : Qt::NoFocus); }

    // Palette files; false when the file could not be read or written, the entries (or
    // the old file) then left as they were. UltimoErro says why.
    bool SaveToFile(const std::filesystem::path& name);
    bool LoadFromFile(const std::filesystem::path& name);
    void LoadFromBytes(const std::vector<uint8_t>& bytes);
    const std::string& UltimoErro() const { return erro_; }

    void InicializaEntradas();
    // Redraws every square (after entries were set with SetEntrada) and paints.
    void PintaQuadrados();
    // The off-screen picture of all squares.
    const QImage& Imagem() const { return imagem_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool Valido(int32_t i) const { return i >= 0 && i < int32_t(entradas_.size()); }
    template <typename T>
    void SetCampo(int32_t i, T TEntradaCorP::*campo, T v)
    {
        if (Valido(i))
            entradas_[size_t(i)].*campo = v;
    }
    int32_t Colunas() const { return std::max(numColunas_, 1); }
    void RecalculaLinhas();
    void DesenhaQuadradoCor(int32_t i, bool selecionado);

    int32_t numColunas_ = 16, linhas_ = 20, numCores_ = 320;
    int32_t largQ_ = 1, altQ_ = 1;
    std::vector<TEntradaCorP> entradas_;
    int32_t selecao_ = 0;
    Qt::MouseButton botao_ = Qt::NoButton;
    bool pressionado_ = false;
    bool mostrarTexto_ = true, controle3D_ = false, mostrarSelecao_ = true;
    QImage imagem_;
    int32_t indiceSugestao_ = 0;
    std::string erro_;
};
