#pragma once
// The painter's journey through the real program, for tests: a simulator folder built
// in code (the demo aircraft in either layout, its fuselage texture the case's file),
// the main window started as the program starts it (its forms, the built-in editor,
// the wait window; the 3D system's stand-in draws nothing), and each step done the way
// the user does it: a mouse click on the variation in the tree, the thumbnail clicked
// and handed to the editor by the thumbnail menu's Edit action, a pencil stroke of
// mouse events on the editor's drawing area, the editor's window closed, File > Save
// by its menu action, by Ctrl+S sent to the window or by the File bar's button, File >
// Close, and the variation opened again by a click. What was saved is read back by the
// program's own lookup and reader.
//
// A case is one texture file: add a row to a table of JourneyCase and run
// RunPaintSaveReopen on it (see SaveJourney_wtest.cpp).

#include "ShellTestSupport.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TMainWindow;
class QTreeWidgetItem;
struct TextureSlot;

namespace journey {

// The side of the fuselage texture, and its picture before any paint: opaque, every
// row and column its own colour, so that a picture turned upside down or shifted
// never matches (rows top-down, 0xAARRGGBB).
constexpr int kSide = 64;
std::vector<uint32_t> StartPicture(int side = kSide);

// How File > Save is reached.
enum class SaveBy { Menu, CtrlS, FileBarButton };
const char* SaveByName(SaveBy how);

// One texture of the journey: the fuselage of the demo aircraft.
struct JourneyCase {
    std::string label;
    bool newer = true;               // the newer layout (an MDLX model) or the older (a bytecode model)
    std::string modelName;           // the fuselage's name as the model gives it
    std::string fileName;            // the file written into each variation's texture folder
    // The file's bytes for the start picture; `topDown`: the layout's DXT rows run top-down.
    std::function<std::vector<uint8_t>(const std::vector<uint32_t>& picture, int side, bool topDown)> build;
    // The 4 x 4 blocks (bx, by, in picture order) whose bytes differ between the file
    // before and after the save; unset when the file has no such blocks to compare.
    std::function<std::set<std::pair<int, int>>(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                                int side, bool topDown)>
        changedBlocks;
    int side = kSide;
    // The largest difference of a channel between a painted pixel as the editor showed
    // it and as it reads back (a lossy format moves colours a little).
    int tolerance = 40;
    // A lossy format (JPEG) encodes the whole picture again: unpainted pixels come back
    // within `tolerance`, not bit for bit.
    bool lossy = false;
    // Run once the folders are written and before the program starts: moves, removes or
    // links files as a user's folders have them (the aircraft's folder, the simulator's).
    std::function<void(const std::filesystem::path& aircraft, const std::filesystem::path& sim)> arrange;
};

// A case of the file named `modelName` in the model and `fileName` in the texture
// folder; its label is `label` with the layout named.
JourneyCase CaseOf(const std::string& label, bool newer, std::string modelName, std::string fileName);

// Blocks of DXT data in the BMP container (74-byte header, blocks from there; the rows
// of blocks run bottom-up unless `topDown`) whose bytes differ.
std::set<std::pair<int, int>> DxtBmpChangedBlocks(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                                  int side, bool topDown, int blockBytes);
// The DXT1, DXT3 and DXT5 cases of the BMP container, for a layout.
JourneyCase DxtBmpCase(const std::string& label, int kind, bool newer);

// A picture as the program holds it: width x height pixels, rows top-down.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool empty() const { return pixels.empty(); }
};
Picture PictureOf(const TextureSlot& slot);
// The largest difference of one colour channel (alpha included).
int ChannelDistance(uint32_t a, uint32_t b);

// The running program on a simulator folder of its own.
class Journey {
public:
    explicit Journey(JourneyCase c);
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    const JourneyCase& Case() const { return case_; }
    TMainWindow& Window() const;
    MessageRecorder& Messages() { return messages_; }
    std::filesystem::path Simulator() const { return sim_.path(); }
    std::filesystem::path AircraftFolder() const { return aircraftFolder_; }
    // A file of the program's own folder (the debug log, the settings).
    std::filesystem::path ProgramFile(const std::string& name) const { return program_.File(name); }
    // The variation's texture folder and the case's file in it.
    std::filesystem::path TextureFolder(int variation = 0) const;
    std::filesystem::path TextureFile(int variation = 0) const;

    // A mouse click on the node of variation n of the demo aircraft; true once it is open.
    bool OpenVariation(int n = 0);
    // The fuselage's slot in the open aircraft's texture table, -1 when it is not there.
    int FuselageSlot() const;
    // The slot's working surface as the program holds it now.
    Picture Shown() const;
    // The Textures page, a click on the fuselage's thumbnail and the thumbnail menu's
    // Edit: true once the editor shows it.
    bool EditFuselage();
    // A pencil stroke with the foreground colour: the pencil's tool button clicked, then
    // one left-button drag through `path` (points of the texture, zoom 1).
    void Stroke(const std::vector<std::pair<int, int>>& path);
    // A stroke that zigzags over the rows y0..y1 between columns x0 and x1.
    void Scribble(int x0, int x1, int y0, int y1);
    // The editor's window closed as its close box does.
    void CloseEditor();
    // File > Save the way `how` says; the save question is answered `yes`.
    void Save(SaveBy how, bool yes = true);
    // File > Close by its menu action; the close question (when asked) gets `answer`.
    void CloseAircraft(int answer);
    // The message boxes shown since the last call (and forgets them).
    std::vector<RecordedMessage> TakeMessages();

    // The case's texture as the next open reads it: found by the program's lookup along
    // the open aircraft's folders and read by the program's loader.
    Picture ReadThroughLookup() const;
    std::filesystem::path FoundFile() const;

private:
    QTreeWidgetItem* VariationNode(int n) const;
    void Click(QTreeWidgetItem* node);

    JourneyCase case_;
    ProgramFolderForTest program_;
    TempDir sim_;
    MessageRecorder messages_;
    std::filesystem::path aircraftFolder_;
};

// What the reopened texture shows against what was painted.
struct PaintCheck {
    int painted = 0;           // pixels the stroke changed (as the editor showed them)
    int paintedKept = 0;       // of those, pixels that read back near their painted colour
    int unpaintedBlocks = 0;   // 4 x 4 blocks the stroke did not touch
    int unpaintedChanged = 0;  // of those, blocks whose pixels read back changed
    int unpaintedFar = 0;      // of those, blocks with a pixel further than the tolerance
    std::string firstFault;    // where the first difference was seen
};
PaintCheck ComparePaint(const Picture& before, const Picture& painted, const Picture& readBack, int tolerance);

// The whole journey for one case: open, edit, stroke near the top, close the editor,
// save (`how`), close, reopen through the tree; checks (with gtest) that the paint is
// where it was painted, every other block as it was, and, where the case compares
// bytes, that only painted blocks changed in the file.
void RunPaintSaveReopen(const JourneyCase& c, SaveBy how);
// The whole journey for the cases `casesOf` gives for each layout, the newer first:
// the cases of a layout take turns at File > Save by its menu action and by Ctrl+S,
// the newer layout's first by the menu, the older's first by Ctrl+S.
void RunPaintSaveReopenInBothLayouts(const std::function<std::vector<JourneyCase>(bool newer)>& casesOf);

}  // namespace journey
