// The gradient tool's steps of the drawing area.

#include "editor/ui/Eg_area.h"

void TCanvasScrollBox::IniciaDesenharGradiente() {}
void TCanvasScrollBox::DuranteDesenharGradiente() {}
void TCanvasScrollBox::FinalizaDesenharGradiente() {}
