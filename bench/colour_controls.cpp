// The colour controls' redraws, which run on every mouse move of a drag in the "Colors"
// dialog: the colour field's picture for each model, and the colour slider's background
// at the dialog's size (30 x 260, bottom to top) for each ramp. One line per figure, the
// median of the runs, beside its goal:
//
//   figure  value  goal
//
//   colour_controls [runs]   (default 50). Runs on the offscreen platform unless
//   QT_QPA_PLATFORM says otherwise.

#include "controls/Barracor.h"
#include "controls/Quadrcor.h"
#include "fixtures/Timing.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

using fixtures::Clock;
using fixtures::Median;
using fixtures::Ms;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    constexpr double kGoal = 5.0;

    TQuadroCor campo;
    campo.CorVermelho = 90, campo.CorVerde = 140, campo.CorAzul = 200;
    campo.CorMatiz = 211, campo.CorSaturacao = 55, campo.CorBrilho = 78, campo.CorAlfa = 40;
    const struct { TQCModelo m; const char* nome; } modelos[] = {
        {qcVermelho, "red"},          {qcVerde, "green"},          {qcAzul, "blue"}, {qcMatiz, "hue"},
        {qcSaturacao, "saturation"}, {qcBrilho, "brightness"},   {qcAlfa, "transparency"}};
    std::printf("%-36s %10s %8s\n", "figure", "value", "goal");
    for (const auto& m : modelos) {
        campo.Modelo = m.m;
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) {
            const auto a = Clock::now();
            campo.AlteraBitmapFundo();
            t.push_back(Ms(a, Clock::now()));
        }
        std::printf("field redraw, %-22s %8.3f ms  < %.0f ms\n", m.nome, Median(t), kGoal);
    }

    TBarraCor barra;
    barra.SetMoldura(TMolduraCor{bvNone, bvNone, 1, 0, bsSingle});
    barra.SetOrientacao(bcBaixoCima);
    barra.show();
    barra.resize(30, 260);
    const struct { TBCModelo m; const char* nome; } rampas[] = {
        {bcVermelho, "red"}, {bcBranco, "grey"}, {bcMatiz, "hue"}, {bcBrancoInv, "inverted grey"}};
    for (const auto& r : rampas) {
        std::vector<double> t;
        for (int i = 0; i < runs; ++i) {
            // Switching the model there and back rebuilds the background each time.
            barra.SetModelo(r.m == bcAzul ? bcVerde : bcAzul);
            const auto a = Clock::now();
            barra.SetModelo(r.m);
            t.push_back(Ms(a, Clock::now()));
        }
        std::printf("slider background, %-17s %8.3f ms  < %.0f ms\n", r.nome, Median(t), kGoal);
    }
    return 0;
}
