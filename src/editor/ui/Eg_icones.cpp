/*
 * Turns named SVG resources into images and icons. Renderizador parses each name's file once into
 * a cache that the other three functions share. ExisteImagemEditor only asks that cache.
 * ImagemEditor paints a renderer into a transparent image, and IconeEditor builds an icon from
 * eight such images and caches it per name.
 */
#include "editor/ui/Eg_icones.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <map>
#include <memory>

namespace {

QString Caminho(const QString& nome) { return ":/editor/" + nome + ".svg"; }

// One renderer per picture, parsed once.
QSvgRenderer* Renderizador(const QString& nome)
{
    // A missing or unparsable file is cached as a null renderer too, so each name's file is
    // checked once and later calls return null at once.
    static std::map<QString, std::unique_ptr<QSvgRenderer>> cache;
    auto it = cache.find(nome);
    if (it == cache.end()) {
        std::unique_ptr<QSvgRenderer> r;
        if (QFile::exists(Caminho(nome))) {
            r = std::make_unique<QSvgRenderer>(Caminho(nome));
            if (!r->isValid())
                r.reset();
        }
        it = cache.emplace(nome, std::move(r)).first;
    }
    return it->second.get();
}

}  // namespace

bool ExisteImagemEditor(const QString& nome) { return Renderizador(nome) != nullptr; }

QImage ImagemEditor(const QString& nome, QSize tamanho, qreal escalaTela)
{
    QSvgRenderer* r = Renderizador(nome);
    if (!r || tamanho.isEmpty())
        return {};
    QImage img(tamanho, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        r->render(&p, QRectF(QPointF(0, 0), QSizeF(tamanho)));
    }
    img.setDevicePixelRatio(escalaTela);
    return img;
}

QIcon IconeEditor(const QString& nome)
{
    static std::map<QString, QIcon> feitos;
    if (auto it = feitos.find(nome); it != feitos.end())
        return it->second;
    if (!Renderizador(nome))
        return {};
    QIcon icone;
    // Eight pixmaps, for sides 16, 20, 24 and 32 at scales 1 and 2; side 24 at scale 2 becomes a
    // 48 by 48 image marked with ratio 2.
    for (int lado : {16, 20, 24, 32})
        for (qreal escala : {1.0, 2.0}) {
            const int px = int(lado * escala);
            icone.addPixmap(QPixmap::fromImage(ImagemEditor(nome, QSize(px, px), escala)));
        }
    feitos.emplace(nome, icone);
    return icone;
}
