#pragma once
// TOleContainerImg: the container of a document that another application edits, with a
// bitmap mirror of the document's picture. Here the document is a picture file: creating
// the object from a file starts watching it, the primary verb opens it with the desktop's
// application for its type (or the opener the owner sets), and each save that application
// makes is read into the mirror (PaintToBitmap) and reported through OnChange. There is no
// notice that the application closed its document: the owner ends the editing itself.
//
// The control itself stays hidden and has no size; it only holds the object.

#include "platform/OutsideDocument.h"
#include "platform/Raster.h"

#include <QWidget>

#include <filesystem>
#include <functional>

enum TAutoActivate { aaManual, aaGetFocus, aaDoubleClick };

// The bitmap mirror: the picture in the edited bitmap's own format (colour pixel values,
// or one alpha byte a pixel).
struct TEspelhoBitmap {
    bool Alfa = false;
    Plane32 Cor;
    Plane8 Cinza;
    int32_t Width() const { return Alfa ? Cinza.Width() : Cor.Width(); }
    int32_t Height() const { return Alfa ? Cinza.Height() : Cor.Height(); }
};

class TOleContainerImg : public QWidget {
    Q_OBJECT
public:
    // The primary verb.
    static constexpr int32_t ovPrimary = -65536;

    explicit TOleContainerImg(QWidget* parent = nullptr);
    ~TOleContainerImg() override;

    // Kept as set; objects always open in their application's own window.
    bool AllowInPlace = true;
    bool AllowActiveDoc = true;
    TAutoActivate AutoActivate = aaDoubleClick;

    std::function<void(TOleContainerImg* sender)> OnActivate, OnChange, OnDeactivate;
    // The opener a new container takes (tests put theirs here).
    static inline DesktopOpener AbridorPadrao = OpenWithDesktop;
    // Opens the object's file in its application (by default the desktop's).
    DesktopOpener Abridor = AbridorPadrao;

    // Makes the file the object (any old one is destroyed) and watches it; false when
    // the file does not exist.
    bool CreateObjectFromFile(const std::filesystem::path& file, bool iconic);
    bool HasObject() const { return documento_.Watching(); }
    const std::filesystem::path& ObjectFile() const { return documento_.File(); }
    // Runs a verb: only the primary one (ovPrimary, or 0) exists. True when the
    // application was asked to open the file.
    bool DoVerb(int32_t verb);
    // A fresh, empty mirror (the caller gives it the format and size to mirror).
    void CriaBitmap();
    TEspelhoBitmap* Bitmap() { return espelho_.get(); }
    // Reads the saved file into the mirror; false (mirror unchanged) for a picture of
    // another size or a file that cannot be read.
    bool PaintToBitmap();
    // Takes in a save that has not been reported yet, without waiting for it to settle
    // (at the end of the editing); true when the mirror took it.
    bool TakePendingChange();
    void DestroyObject();
    bool Modified = false;

    // The watch behind the object (tests set its poll).
    OutsideDocument& Documento() { return documento_; }

private:
    void DataChanged();

    OutsideDocument documento_;
    std::unique_ptr<TEspelhoBitmap> espelho_;
};
