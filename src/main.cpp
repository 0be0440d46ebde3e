// Entry of the tintora program. It takes no arguments.
#include "shell/Application.h"
#include "shell/Entry.h"
#include "platform/render3d/GlContext.h"

#include <clocale>

int main(int argc, char** argv)
{
    render3d::GlContext::PrepareApplication();
    TintoraApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RunTintora();
}
