// Entry of the tintora program.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QMainWindow w;
    w.setWindowTitle("TINTORA");
    w.resize(800, 600);
    w.show();
    if (qEnvironmentVariableIsSet("TINTORA_QUIT_AT_ONCE"))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
