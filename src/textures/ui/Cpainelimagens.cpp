#include "textures/ui/Cpainelimagens.h"

#include "textures/TextureTable.h"

#include <QVariant>
#include <QWidget>

CPainelImagens* TextureThumbnails = nullptr;

CPainelImagens::CPainelImagens(QWidget* owner, int perLine, bool autoSize, int itemHeight, int itemWidth)
    : owner_(owner), itemWidth_(itemWidth), itemHeight_(itemHeight), autoSize_(autoSize), perLine_(perLine)
{
    if (owner_)
        owner_->setProperty("painelImagens", QVariant::fromValue<void*>(this));
}

CPainelImagens::~CPainelImagens()
{
    for (CImagem* item : items_)
        delete item;
    if (owner_)
        owner_->setProperty("painelImagens", QVariant());
}

int CPainelImagens::Adiciona(int slot, const QImage& picture, const std::string& name, bool layOut)
{
    auto* item = new CImagem;
    item->bitmap = picture.scaled(128, 128);
    item->name = name;
    item->slot_ = slot;
    items_.push_back(item);
    if (layOut)
        Organiza(true, Count() - 1);
    return slot;
}

void CPainelImagens::Atualiza(int, const QImage&) {}
void CPainelImagens::CalculaTamanho(int, int) {}
void CPainelImagens::Organiza(bool select, int position)
{
    if (select && position >= 0)
        selected_ = position;
}
void CPainelImagens::Seleciona(int position) { selected_ = position; }
void CPainelImagens::FocaPainel()
{
    if (owner_)
        owner_->setFocus();
}
int CPainelImagens::TexturaSelecionada() const
{
    return selected_ >= 0 && selected_ < Count() ? items_[size_t(selected_)]->slot_ : -1;
}
int CPainelImagens::PosicaoDaTextura(int slot) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)]->slot_ == slot)
            return i;
    return Count();
}
CImagem* CPainelImagens::ItemDaTextura(int slot)
{
    int p = PosicaoDaTextura(slot);
    return p < Count() ? items_[size_t(p)] : nullptr;
}
void CPainelImagens::Troca(int, int) {}
void CPainelImagens::SetPorLinha(int n) { perLine_ = n; }
int CPainelImagens::Agrupa(int, int, int) { return 3; }
int CPainelImagens::Desagrupa(int) { return 0; }
int CPainelImagens::EstaAgrupada(int) const { return 0; }
void CPainelImagens::DesagrupaTodas() {}
bool CPainelImagens::DefineOrdem() { return false; }
void CPainelImagens::TeclaPressionada(int) {}
void CPainelImagens::DblClick(QObject* sender)
{
    if (OnEdit)
        OnEdit(sender, TexturaSelecionada());
}
void CPainelImagens::SetGroup(const std::array<GroupEntry, 10>& group, int count)
{
    group_ = group;
    groupCount_ = count;
}
const CImagem* CPainelImagens::Item(int position) const
{
    return position >= 0 && position < Count() ? items_[size_t(position)] : nullptr;
}

QImage SlotPicture(const TextureSlot&) { return {}; }
void AddTextureThumbnails(CPainelImagens&, const TextureTable&) {}
void RefreshTextureThumbnail(const TextureTable&, int) {}
