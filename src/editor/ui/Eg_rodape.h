#pragma once
// The one-line footer under an editor drawing area: the cursor position, a second point,
// the width and height of the dragged area and the colour under the cursor, or, during a
// long image operation, a progress bar in its place. The drawing area and the tools decide
// what is shown and feed the values.

#include "platform/Numbers.h"

#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QWidget;

// What the footer shows, and the values it shows.
struct TEdRodapeValores {
    bool MostrarP1 = false, MostrarP2 = false, MostrarDimensao = false, MostrarCores = false;
    bool MostrarRGB = true, MostrarAlfa = true;
    // No tool is chosen: nothing paints, and the footer says so after the values.
    bool SemFerramenta = false;
    TPoint P1{}, P2{};
    uint8_t R = 0, G = 0, B = 0, A = 0;
};

// The footer's text for these values (at most 255 characters).
std::string MontaTextoRodape(const TEdRodapeValores& v);
// What the footer adds while no tool is chosen.
constexpr const char* kTextoSemFerramenta = "No tool chosen: click a tool on the tool bar";

class TEdRodape {
public:
    TEdRodape() = default;
    ~TEdRodape();
    TEdRodape(const TEdRodape&) = delete;
    TEdRodape& operator=(const TEdRodape&) = delete;

    // Creates the label and the progress bar on the panel.
    void SetPainel(QWidget* painel);

    // Each stores a value that differs and rebuilds the text; an equal value does nothing.
    void SetMostrarP1(bool b);
    void SetMostrarP2(bool b);
    void SetMostrarDimensao(bool b);
    void SetMostrarCores(bool b);
    void SetMostrarRGB(bool b);
    void SetMostrarAlfa(bool b);
    void SetSemFerramenta(bool b);
    void SetP1(TPoint p);
    void SetP2(TPoint p);
    void RGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // Progress: one bar that several operations can share through the offset.
    void IniciaProgresso(int32_t maximo);
    void SobreProgresso(int32_t posicao);
    void SomarNaBarra(int32_t valor) { offset_ = valor; }
    void FinalizaProgresso();
    void SetMostrarProgresso(bool b);
    bool GetMostrarProgresso() const;
    void Repintar();

    const TEdRodapeValores& Valores() const { return v_; }
    std::string Texto() const;
    // How many times the text was rebuilt.
    int32_t Reconstrucoes() const { return reconstrucoes_; }

private:
    void AjustaLabel();
    template <typename T>
    void Set(T& campo, const T& valor);

    TEdRodapeValores v_;
    QWidget* painel_ = nullptr;
    QLabel* label_ = nullptr;
    QProgressBar* barra_ = nullptr;
    int32_t offset_ = 0;
    int32_t reconstrucoes_ = 0;
};
