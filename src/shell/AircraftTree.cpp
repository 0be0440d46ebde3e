#include "shell/AircraftTree.h"

#include "shell/LoadingWnd.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QTreeWidget>

namespace {

bool g_scanning = false;

void AddNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<CatalogueNode>& nodes, const QIcon& icon)
{
    for (const CatalogueNode& n : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, DecodeCfgText(n.Text));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (n.Index >= 0) {
            item->setData(0, kAircraftIndexRole, n.Index);
            item->setData(0, kStateImageRole, 1);
            item->setIcon(0, icon);
        }
        AddNodes(tree, item, n.Children, icon);
    }
}

}  // namespace

void PrepareAircraftTree(QTreeWidget* tree)
{
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setSortingEnabled(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
}

void FillAircraftTree(QTreeWidget* tree, const std::vector<CatalogueNode>& roots)
{
    tree->setUpdatesEnabled(false);
    tree->clear();
    AddNodes(tree, nullptr, roots, tree->style()->standardIcon(QStyle::SP_FileIcon));
    tree->setUpdatesEnabled(true);
}

int AircraftIndexOf(const QTreeWidgetItem* item)
{
    if (!item)
        return -1;
    QVariant v = item->data(0, kAircraftIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

bool AircraftScanRunning() { return g_scanning; }

bool ScanAircraft(QTreeWidget* tree, const std::string& fsPath, bool fsxLayout, bool logLines, TLoadingWndZeltan* wait)
{
    if (g_scanning)
        return false;
    struct Running {
        Running() { g_scanning = true; }
        ~Running() { g_scanning = false; }
    } running;
    if (wait)
        wait->Begin(QStringLiteral("Wait, Tintora is scanning for aircraft..."));
    tree->setEnabled(false);
    tree->clear();
    FreeAircraftList();
    AircraftList = std::make_unique<TAircraftList>();

    CatalogueResult r = AircraftCatalogue(fsxLayout, logLines).Scan(fsPath);
    *AircraftList = std::move(r.List);
    FillAircraftTree(tree, r.Roots);

    tree->setEnabled(true);
    if (wait)
        wait->close();
    return true;
}

QString DecodeCfgText(const std::string& bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string EncodeCfgText(const QString& text, bool utf8)
{
    if (utf8)
        return text.toStdString();
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text)
        out += c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?';
    return out;
}
