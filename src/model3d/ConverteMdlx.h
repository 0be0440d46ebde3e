#pragma once
// Turns an "MDLX" model into the document: its texture names, its materials, the
// world matrix of every scene node and the parts of the last level of detail.

#include "model3d/Umdlx.h"
#include "model3d/filezeltan.h"
#include "platform/render3d/Math.h"

#include <filesystem>
#include <span>
#include <vector>

// The scene-graph walk: one world matrix per TScen record. Nodes never reached keep
// the identity; each node is walked at most once.
class CNodeFrame {
public:
    CNodeFrame(const TMdlSecaoScen& scen, const TMdlSecaoAmap& amap, const TMdlSecaoTran& tran);
    // Walks node n and its siblings and children; an index outside its array raises
    // ERangeError.
    void CalculaMatrizes(int32_t node, const render3d::Matrix& parent);
    const std::vector<render3d::Matrix>& Matrices() const { return matrices_; }

private:
    const TMdlSecaoScen& scen_;
    const TMdlSecaoAmap& amap_;
    const TMdlSecaoTran& tran_;
    std::vector<render3d::Matrix> matrices_;
    std::vector<uint8_t> walked_;
};

// Reads the file and converts its MDLD section, else its EXTE section; what the
// chunk reader could read is converted, whatever problems it met. Returns those
// problems (the reader's error text, or that the file has no section to convert, or
// could not be read), empty when there were none. A reference that the conversion
// cannot follow raises ERangeError.
std::string ConverteMdlx(const std::filesystem::path& modelPath, CPelmarDoc& doc, CFSObject& object);
// The same from the file's bytes.
std::string ConverteMdlxMemoria(std::span<const uint8_t> bytes, CPelmarDoc& doc, CFSObject& object);

bool ConverteSecaoDados(CPelmarDoc& doc, CFSObject& object, const TMdlSecaoDados& data);
