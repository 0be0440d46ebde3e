#pragma once
// The aircraft tree `AExplorer` (named `AircraftTree` for the scan): filled from the
// catalogue, sorted by text; a variation node carries its index in AircraftList.

#include "shell/core/Catalogue.h"

#include <QString>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;
class TLoadingWndZeltan;

constexpr int kAircraftIndexRole = Qt::UserRole;      // int: index in AircraftList
constexpr int kStateImageRole = Qt::UserRole + 1;     // int: 1 on variation nodes

// Makes the tree read-only, without header, with our own (case-blind) order.
void PrepareAircraftTree(QTreeWidget* tree);

// Replaces the tree's nodes by the catalogue's (already sorted).
void FillAircraftTree(QTreeWidget* tree, const std::vector<CatalogueNode>& roots);

// The AircraftList index of a variation node; -1 for other nodes and null.
int AircraftIndexOf(const QTreeWidgetItem* item);
// How deep a node sits: 0 for a top-level node.
int NodeLevel(const QTreeWidgetItem* node);

// Rebuilds the tree and AircraftList from the simulator folder: shows `wait` with
// "Wait, Tintora is scanning for aircraft...", disables and clears the tree, frees
// the list, scans, fills, enables and closes the wait window. `logLines` writes the
// debug log's lines of the first show. Returns false, doing nothing, while a scan
// is already running.
bool ScanAircraft(QTreeWidget* tree, const std::string& fsPath, bool fsxLayout, bool logLines,
                  TLoadingWndZeltan* wait);
bool AircraftScanRunning();

// Texts of the settings files: UTF-8 when valid, else Windows-1252 (what the
// simulators read).
QString DecodeCfgText(const std::string& bytes);
// Back to the file's encoding. With `utf8` false, Windows-1252: a character it cannot
// hold becomes '?', and the first such one goes into `unencodable` (when given).
std::string EncodeCfgText(const QString& text, bool utf8, QChar* unencodable = nullptr);
