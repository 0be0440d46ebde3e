/*
 * Wraps a watched picture file as an object edited elsewhere. Creating it starts the watch, the
 * primary verb hands the file to the opener, and each change the watch reports is read into the
 * mirror, then passed to OnChange. TakePendingChange compares the file's stamp with the last known
 * one to catch a save not yet reported.
 */
#include "editor/ui/Eg_ole.h"

#include "editor/ui/Eg_troca.h"

#include <QDebug>

TOleContainerImg::TOleContainerImg(QWidget* parent) : QWidget(parent), documento_(this)
{
    resize(121, 121);
    documento_.Changed = [this] { DataChanged(); };
}

TOleContainerImg::~TOleContainerImg() { DestroyObject(); }

bool TOleContainerImg::CreateObjectFromFile(const std::filesystem::path& file, bool iconic)
{
    (void)iconic;  // the object is never drawn here, as content or as an icon
    DestroyObject();
    if (!StampOf(file))
        return false;
    documento_.Watch(file);
    return true;
}

bool TOleContainerImg::DoVerb(int32_t verb)
{
    if (!HasObject() || (verb != ovPrimary && verb != 0))
        return false;
    return Abridor && Abridor(documento_.File());
}

void TOleContainerImg::CriaBitmap() { espelho_ = std::make_unique<TEspelhoBitmap>(); }

bool TOleContainerImg::PaintToBitmap()
{
    if (!espelho_ || !HasObject())
        return false;
    TEspelhoBitmap& e = *espelho_;
    // The mirror's format picks the target: an alpha mirror is read into Cinza only, a colour
    // mirror into Cor only.
    const Result r = LeBitmapTroca(documento_.File(), e.Alfa ? nullptr : &e.Cor, e.Alfa ? &e.Cinza : nullptr);
    if (!r)
        qDebug().noquote() << "outside picture not taken:" << QString::fromStdString(r.error);
    return r.ok;
}

bool TOleContainerImg::TakePendingChange()
{
    if (!HasObject())
        return false;
    const std::optional<FileStamp> agora = StampOf(documento_.File());
    if (!agora || agora == documento_.Known())
        return false;
    // Recording the stamp first makes a second call for the same save return false.
    documento_.SetKnown(agora);
    Modified = true;
    return PaintToBitmap();
}

void TOleContainerImg::DataChanged()
{
    Modified = true;
    // OnChange is heard only when the mirror took the file.
    if (PaintToBitmap() && OnChange)
        OnChange(this);
}

void TOleContainerImg::DestroyObject()
{
    if (!HasObject())
        return;
    documento_.Stop();
    Modified = true;
}
