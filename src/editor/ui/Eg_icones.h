#pragma once
// The editor's pictures: SVG files in the program's resources (":/editor/<name>.svg"),
// drawn at the size and screen scale a button, a menu item or a cursor asks for, so they
// stay sharp at 100 % and 200 %.

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

// The icon of a picture, with pixmaps for the usual button and menu sizes at scale 1 and 2.
// An unknown name gives an empty icon.
QIcon IconeEditor(const QString& nome);

// The picture drawn into a transparent image of `tamanho` device pixels, marked with the
// device pixel ratio; an unknown name gives a null image.
QImage ImagemEditor(const QString& nome, QSize tamanho, qreal escalaTela = 1.0);

// Whether the resources hold a picture of that name.
bool ExisteImagemEditor(const QString& nome);
