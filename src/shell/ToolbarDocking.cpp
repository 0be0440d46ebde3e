#include "shell/ToolbarDocking.h"

#include "shell/MainWindow.h"

#include <QToolBar>

int ToolbarDocking::Index(const QObject* bar) const
{
    for (int i = 0; i < kToolbarCount; ++i)
        if (bars_[i] == bar)
            return i;
    return -1;
}

TMyCustomDockForm* ToolbarDocking::Form(int index) const { return hosts_[index]; }

TMyCustomDockForm* ToolbarDocking::HostOf(int index) const
{
    TMyCustomDockForm* host = hosts_[index];
    return host && host->bar() == bars_[index] ? host : nullptr;
}

TMyCustomDockForm* ToolbarDocking::FormFor(int index)
{
    if (!hosts_[index])
        hosts_[index] = new TMyCustomDockForm(&window_, index);
    return hosts_[index];
}

void ToolbarDocking::HideForms()
{
    for (auto& host : hosts_)
        if (host)
            host->hide();
}
