// Writes the program's splash picture (a 24-bit BMP of our own drawing) to the path
// given on the command line. Run by the build, which installs the picture beside the
// executable.
#include "platform/AtomicFile.h"
#include "shell/Artwork.h"

#include <QBuffer>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage picture = MakeSplashPicture().convertToFormat(QImage::Format_RGB888);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP")) {
        std::fprintf(stderr, "cannot encode the splash picture\n");
        return 1;
    }
    WriteResult w = WriteFileAtomically(argv[1], bmp.toStdString());
    if (!w) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], w.error.c_str());
        return 1;
    }
    return 0;
}
