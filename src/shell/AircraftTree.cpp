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

int NodeLevel(const QTreeWidgetItem* node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++level;
    return level;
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

namespace {

// Windows-1252's bytes 0x80 to 0x9F; the five it leaves undefined stand for the control
// characters of the same number, as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a character; -1 when it has none.
int Cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

}  // namespace

QString DecodeCfgText(const std::string& bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) {
        unsigned char b = static_cast<unsigned char>(ch);
        out += QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t{b});
    }
    return out;
}

std::string EncodeCfgText(const QString& text, bool utf8, QChar* unencodable)
{
    if (utf8)
        return text.toStdString();
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        int b = Cp1252Byte(c.unicode());
        if (b < 0 && unencodable && unencodable->isNull())
            *unencodable = c;
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}
