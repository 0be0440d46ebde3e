#include "shell/Cursors.h"

#include "shell/Artwork.h"

#include <QPixmap>
#include <map>

namespace {
std::map<int, QCursor>& CursorTable()
{
    static std::map<int, QCursor> table;
    return table;
}
}  // namespace

void LoadProgramCursors()
{
    if (!CursorTable().empty())
        return;
    const std::pair<int, const char*> resources[] = {
        {crZoomQor, "ZOOM_QOR"}, {crZoomIn, "ZOOM_IN"}, {crZoomOut, "ZOOM_OUT"}};
    for (const auto& [slot, name] : resources)
        CursorTable().emplace(slot, QCursor(QPixmap::fromImage(CursorPicture(name)), 9, 9));
}

QCursor ScreenCursor(int slot)
{
    auto it = CursorTable().find(slot);
    return it != CursorTable().end() ? it->second : QCursor(Qt::ArrowCursor);
}
