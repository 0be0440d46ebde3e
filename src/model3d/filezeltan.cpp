/*
 * Implements the open-document globals, ASCII case-blind name matching and the two deduplicating
 * lists. Each list's Add looks for a matching stored entry (materials through IsEqual, textures by
 * case-blind name from the newest back). It stores the entry only when none matches, and appends
 * the resulting unique index to the slot map on every call. Slot numbers therefore follow call
 * order while unique indices stay dense.
 */
#include "model3d/filezeltan.h"

std::unique_ptr<CPelmarDoc> CurrentDoc;
CFSObject* CurrentObject = nullptr;

void FreeDocument()
{
    // Cleared before the reset so it does not outlive the document it points into.
    CurrentObject = nullptr;
    CurrentDoc.reset();
}

bool SameTextNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        // Only a to z are folded: 'q' (113) becomes 'Q' (81).
        if (ca >= 'a' && ca <= 'z')
            ca = static_cast<unsigned char>(ca - 32);
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<unsigned char>(cb - 32);
        if (ca != cb)
            return false;
    }
    return true;
}

bool CMaterial::IsEqual(const CMaterial& o) const
{
    return power == o.power && emissive == o.emissive && ambient == o.ambient && specular == o.specular &&
           diffuse == o.diffuse && sourceBlend == o.sourceBlend && destinationBlend == o.destinationBlend &&
           alphaFunction == o.alphaFunction && alphaReference == o.alphaReference && further == o.further &&
           blending == o.blending && textures[0] == o.textures[0] && textures[1] == o.textures[1] &&
           textures[2] == o.textures[2] && textures[3] == o.textures[3];
}

int32_t CMaterialList::Add(const CMaterial& material)
{
    // Adding materials A, B, A returns 0, 1, 0 and leaves slots [0, 1, 0], two unique materials
    // and three slots.
    int32_t found = -1;
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (materials_[i].IsEqual(material)) {
            found = static_cast<int32_t>(i);
            break;
        }
    }
    if (found < 0) {
        materials_.push_back(material);
        found = static_cast<int32_t>(materials_.size() - 1);
    }
    slots_.push_back(found);
    return found;
}

int32_t CMaterialList::MapSlot(int32_t slot) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size())
        return -1;
    return slots_[static_cast<size_t>(slot)];
}

const CMaterial* CMaterialList::GetMaterial(int32_t uniqueIndex) const
{
    if (uniqueIndex < 0 || static_cast<size_t>(uniqueIndex) >= materials_.size())
        return nullptr;
    return &materials_[static_cast<size_t>(uniqueIndex)];
}

int32_t CTextureList::Add(std::unique_ptr<CFSBitmap> bitmap)
{
    int32_t index = Find(bitmap->fileName);
    if (index < 0) {
        entries_.push_back(std::move(bitmap));
        index = static_cast<int32_t>(entries_.size() - 1);
    }
    slots_.push_back(index);
    return index;
}

int32_t CTextureList::Find(const std::string& name) const
{
    // Counting down returns the newest match; the post-decrement test stops after index 0 without
    // wrapping the unsigned counter, and an empty list gives -1.
    for (size_t i = entries_.size(); i-- > 0;) {
        if (SameTextNoCase(entries_[i]->GetName(), name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

CFSBitmap* CTextureList::Get(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= entries_.size())
        return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

int32_t CTextureList::MapSlot(int32_t slot) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size())
        return -1;
    return slots_[static_cast<size_t>(slot)];
}

CPelmarDoc::CPelmarDoc()
{
    objects.push_back(std::make_unique<CFSObject>());
    // The pointer stays valid as the vector grows, since moving a unique_ptr leaves its object in
    // place.
    first_ = objects.front().get();
}
