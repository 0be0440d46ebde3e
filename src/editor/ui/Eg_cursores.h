#pragma once
// The drawing area's cursors, drawn from the editor's own pictures: one per tool, a mark
// for each selection combine mode, and for the pencil, brush, spray and eraser the outline
// of the pixels one stamp covers at the current zoom, with the tool's picture beside it.
// The hot spot lies where the tool acts.

#include "platform/Raster.h"

#include <QCursor>
#include <QPoint>
#include <QString>

#include <cstdint>

// A numbered cursor of the editor's table (the dispatch's numbers); `menos` turns the
// zoom's plus into a minus. Numbers without a picture of their own (the hands, the
// stretch directions) are the toolkit's shapes.
QCursor CursorEditor(int32_t numero, bool menos = false, qreal escalaTela = 1.0);

// The hot spot a numbered cursor has (for the toolkit's shapes, the toolkit's own).
QPoint PontoQuenteEditor(int32_t numero);

// The cursor of a stamp: `mascara` holds the stamp (non-zero pixels covered), its pixel
// (0, 0) lying `origem` drawing pixels from the pixel under the pointer; `escala` screen
// pixels per drawing pixel; `desvio` the pointer's place inside its pixel on the screen,
// so that the outline sits on the pixel grid; `emblema` the picture shown beside it.
QCursor CursorDePegada(const Plane8& mascara, QPoint origem, double escala, QPoint desvio, const QString& emblema,
                       qreal escalaTela = 1.0);
