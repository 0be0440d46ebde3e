// The Textures page of the main window: the thumbnails panel's events, the editing
// group's commands with their messages, and the thumbnails' pop-up menu; the link with
// the paint editor (the hand-over, the write-backs, the close) and the window's undo of
// texture edits.

#include "shell/MainWindow.h"

#include "controls/Messages.h"
#include "controls/QorSCrollBox.h"
#include "editor/ui/Eg_tela.h"
#include "model3d/Scene.h"
#include "model3d/ui/SceneViews.h"
#include "shell/AircraftTree.h"
#include "shell/OptionsCfg.h"
#include "shell/core/Config.h"
#include "textures/ui/Cpainelimagens.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <string>

std::function<void(QMenu*, const QPoint&)> TMainWindow::TexturesMenuPresenter;

namespace {

void GroupError(const std::string& text) { MessageDlg(text, MsgIcon::Error, mbOK); }

// A file texture with a working surface the editor can work on.
const TextureSlot* EditableSlot(const TextureTable& table, int slot)
{
    if (slot < 0 || slot >= table.TextureCount() || slot == table.EnvSlot())
        return nullptr;
    const TextureSlot* s = table.Slot(slot);
    if (!s || s->Failed || !s->SystemSurface || s->SystemSurface->format() != SurfaceFormat::Argb32)
        return nullptr;
    return s;
}

// Whether a working surface holds other pixels than a copy taken of it.
bool Differs(const TileSnapshot& copy, const Surface& surface)
{
    if (surface.format() != SurfaceFormat::Argb32 || surface.width() != copy.width() ||
        surface.height() != copy.height())
        return true;
    const int across = (copy.width() + kUndoTileSide - 1) / kUndoTileSide;
    const std::vector<std::shared_ptr<const TileSnapshot::Tile>>& tiles = copy.Tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int x0 = int(i % size_t(across)) * kUndoTileSide, y0 = int(i / size_t(across)) * kUndoTileSide;
        const size_t row = size_t(std::min(kUndoTileSide, copy.width() - x0)) * 4;
        const int rows = std::min(kUndoTileSide, copy.height() - y0);
        for (int k = 0; k < rows; ++k)
            if (std::memcmp(tiles[i]->data() + row * size_t(k),
                            surface.bits() + surface.pitch() * size_t(y0 + k) + size_t(x0) * 4, row) != 0)
                return true;
    }
    return false;
}

// Whether the copies of a step hold other pixels than the table's working surfaces.
bool AnyDiffers(const TextureUndoEntry& step, const TextureTable& table)
{
    for (int i = 0; i < step.Count && i < kUndoTexturesPerStep; ++i) {
        const TextureSlot* slot = table.Slot(step.Slots[size_t(i)]);
        if (step.Surfaces[size_t(i)] && slot && slot->SystemSurface &&
            Differs(*step.Surfaces[size_t(i)], *slot->SystemSurface))
            return true;
    }
    return false;
}

// The question before the window's undo puts a whole editing session back: the
// textures it puts back, and whether the paint it throws away is what their files hold
// (a texture the undo changes that was saved since the session's paint).
std::string UndoQuestion(const TextureUndoEntry& step, const TextureTable* table)
{
    int textures = 0;
    bool savedSince = false;
    for (int i = 0; i < step.Count && i < kUndoTexturesPerStep; ++i) {
        if (!step.Surfaces[size_t(i)])
            continue;
        ++textures;
        const TextureSlot* slot = table ? table->Slot(step.Slots[size_t(i)]) : nullptr;
        if (slot && slot->SystemSurface && !slot->Modified && Differs(*step.Surfaces[size_t(i)], *slot->SystemSurface))
            savedSince = true;
    }
    const std::string count = textures == 1 ? "1 texture" : std::to_string(textures) + " textures";
    return "Undo puts " + count + " back as " + (textures == 1 ? "it was" : "they were") +
           " before the last editing session.\nAll the paint of that session is lost" +
           (savedSince ? ", also what was saved since." : ".") + "\nDo you want to undo it?";
}

}  // namespace

void UpdateSceneTransparency(SceneData& scene, const TextureTable& table)
{
    // Scene entry s is table slot s up to the table's file textures; the environment
    // picture is opaque.
    for (int s = 0; s + 1 < scene.TextureCount() && s < kMaxFileTextures; ++s)
        if (const TextureSlot* t = table.Slot(s); t && s != table.EnvSlot())
            scene.textures[size_t(s)].hasAlpha = t->HasAlpha;
    for (d3dMeshEntry& m : scene.meshTable) {
        const SceneTexture* t = m.textureSlot != -1 ? scene.Texture(m.textureSlot) : nullptr;
        // The material's alpha came from a byte: rounding gives that byte back exactly.
        m.transparent = (t && t->hasAlpha) || RoundHalfEven(double(m.material.diffuse.w()) * 255.0) < 255;
    }
    SortDrawOrder(scene);
}

namespace {

// Hands the textures to the outside editor: the chosen program, or with none the
// desktop's application for pictures. A failed start ends the edit it opened.
bool EditInOutsideEditor(TEditor& editor, int n, int w, int h, const TNomesTextura& names,
                         const TIndicesTextura& indices, bool alpha, const std::string& program)
{
    editor.ShowEditor3(!alpha);
    if (editor.EditarSuperficieEditor3(uint8_t(n), w, h, tvCimaEsquerda, false, &names, &indices, program))
        return true;
    editor.CloseEditor3();
    MessageDlg("Error while loading the third part editor. This editor seems not to be compatible with Tintora.",
               MsgIcon::Error, mbOK);
    return false;
}

}  // namespace

void TMainWindow::BuildTexturesPage()
{
    TTexturesPageMenu& m = *new TTexturesPageMenu(this);
    connect(m.Info1, &QAction::triggered, this, &TMainWindow::Info1Click);

    connect(m.Edit1, &QAction::triggered, this, [this, &m] {
        if (!m.EditChannels)
            Edit1Click(m.Edit1);
    });
    connect(m.SaveText1, &QAction::triggered, this, &TMainWindow::SaveText);
    connect(m.SaveTextAs1, &QAction::triggered, this, &TMainWindow::SaveTextAs);
    connect(m.GroupTexture, &QAction::triggered, this, &TMainWindow::GroupTextureClick);
    connect(m.UngroupTexture, &QAction::triggered, this, &TMainWindow::UngroupTextureClick);
    connect(m.UngroupAll, &QAction::triggered, this, &TMainWindow::UngroupAllClick);
    connect(m.SetOrder1, &QAction::triggered, this, &TMainWindow::SetOrderClick);
    connect(btEdit, &QAction::triggered, this, [this] { Edit1Click(btEdit); });
    connect(Undo, &QAction::triggered, this, &TMainWindow::UndoClick);
    connect(ToolButton12, &QAction::triggered, this, &TMainWindow::UndoClick);
    QAction* editPart = TreeMenu().miEditTexturePart;
    connect(editPart, &QAction::triggered, this, [this, editPart] { Edit1Click(editPart); });
    // What an open edit forbids: the undo commands, Day and Night, Edit Texture, the
    // tree's commands (also their shortcuts) and the thumbnails' menu. Each keeps the
    // state its own condition gives it, and is off while a texture is out.
    const TTreeMenu& tree = TreeMenu();
    for (QObject* c : std::initializer_list<QObject*>{
             Undo, ToolButton12, tbDay, tbNight, btEdit, btCreateNewVariation, tree.miCreateNewVariation,
             tree.miProperties, tree.miDeleteVariation, tree.miReloadAircraft, tree.RefreshList1, tree.ExpandTree}) {
        auto* a = static_cast<QAction*>(c);
        textureEdit_.Forbid(a, [a](bool on) { a->setEnabled(on); }, a->isEnabled());
    }
    QMenu* popup = m.PopupPainelText;
    textureEdit_.Forbid(popup, [popup](bool on) { popup->setEnabled(on); }, true);
    // After an edit the conditions of its commands are taken anew (the close may have
    // left an undo step, a thumbnail may have been selected meanwhile).
    connect(&textureEdit_, &TextureEditLink::EditingChanged, this, [this](bool editing) {
        if (editing)
            return;
        UpdateUndoCommands();
        UpdateEditButton();
        UpdateCreateButton(AExplorer->currentItem());
    });

    auto* box = qobject_cast<TQorSCrollBox*>(PainelTexturas);
    if (box) {
        box->OnResize = [this] { PainelTexturasResize(); };
        box->OnClick = [this] { PainelTexturasClick(); };
        box->OnKeyDown = [this](int& key, Qt::KeyboardModifiers m) { PainelTexturasKeyDown(key, m); };
        box->OnMouseDown = [this](QWidget* sender, Qt::MouseButton b, int x, int y) {
            PainelTexturasMouseDown(sender, b, x, y);
        };
    }
    OptionsCfgHooks.ThumbsPerLineChanged = [](int n) {
        if (TextureThumbnails)
            TextureThumbnails->SetPorLinha(n);
    };
}

TTexturesPageMenu& TMainWindow::TexturesMenu() const
{
    return *findChild<TTexturesPageMenu*>(QString(), Qt::FindDirectChildrenOnly);
}

void TMainWindow::PainelTexturasResize()
{
    if (TextureThumbnails)
        TextureThumbnails->Organiza(true, -1);
}

void TMainWindow::PainelTexturasClick() { PainelTexturas->setFocus(); }

void TMainWindow::PainelTexturasKeyDown(int& key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        if (key == Qt::Key_A)
            UngroupAllClick();
        else if (key == Qt::Key_G)
            GroupTextureClick();
        else if (key == Qt::Key_U)
            UngroupTextureClick();
    }
    if (TextureThumbnails)
        TextureThumbnails->TeclaPressionada(key);
}

void TMainWindow::PainelTexturasMouseDown(QWidget* sender, Qt::MouseButton button, int x, int y)
{
    // While a texture is out the menu is off, and does not show.
    if (!AircraftOpen || button != Qt::RightButton)
        return;
    const bool grouped = TextureThumbnails && TextureThumbnails->GroupCount() > 0;
    TTexturesPageMenu& menu = TexturesMenu();
    menu.Prepare(grouped, Config.UseBuiltInEditor, [this](QObject* item) { Edit1Click(item); });
    menu.Show(sender ? sender->mapToGlobal(QPoint(x, y)) : QPoint(x, y), TexturesMenuPresenter);
}

void TMainWindow::Edit1Click(QObject* sender)
{
    if (TextureThumbnails)
        TextureThumbnails->DblClick(sender);
}

void TMainWindow::GroupTextureClick()
{
    if (!TextureThumbnails)
        return;
    CPainelImagens& panel = *TextureThumbnails;
    if (panel.GroupCount() >= kGroupSize) {
        GroupError("You can only group ten textures at a time.");
        return;
    }
    const int slot = panel.TexturaSelecionada();
    const CImagem* item = slot >= 0 ? panel.ItemDaTextura(slot) : nullptr;
    // A texture that did not load has nothing to edit.
    if (!item || item->failed)
        return;
    switch (panel.Agrupa(slot, item->width, item->height)) {
    case 1:
        GroupError("Texture already grouped!");
        break;
    case 2: {
        const GroupEntry& first = panel.Group()[0];
        GroupError("You cannot group textures with different sizes.\n\nThis texture is " + std::to_string(item->width) +
                   " x " + std::to_string(item->height) + "\n\nCurrently grouped textures are " +
                   std::to_string(first.width) + " x " + std::to_string(first.height));
        break;
    }
    default:
        break;
    }
}

void TMainWindow::UngroupTextureClick()
{
    if (!TextureThumbnails)
        return;
    CPainelImagens& panel = *TextureThumbnails;
    const int slot = panel.TexturaSelecionada();
    if (slot < 0)
        return;
    if (panel.GroupCount() == 0)
        GroupError("There are no textures to ungroup.");
    else if (panel.EstaAgrupada(slot))
        panel.Desagrupa(slot);
    else
        GroupError("This texture was not grouped!");
}

void TMainWindow::UngroupAllClick()
{
    if (TextureThumbnails)
        TextureThumbnails->DesagrupaTodas();
}

void TMainWindow::SetOrderClick()
{
    if (TextureThumbnails)
        TextureThumbnails->DefineOrdem();
}

// ---- the link with the paint editor ----

void TMainWindow::WireEditor(TEditor& editor)
{
    editor.TravaSuperfice = [this](uint8_t n, uint8_t** ap) { lock_text(n, ap); };
    editor.DestravaSuperficie = [this](uint8_t n) { unlock_text(n); };
    editor.AlteraSuperficie = [this](uint8_t n, TRect area) { update_text(n, area); };
    editor.OnLoadImage = [this](QObject* sender, QImage*& bitmap, std::string& name) {
        LoadImageForEditor(sender, bitmap, name);
    };
    TEditor* e = &editor;
    saveFlow_.EditorTexturesChanged = [e] { return e->TemTexturasAlteradas(); };
    saveFlow_.EditorBusy = [e] { return e->Ocupado(); };
    saveFlow_.GetEditorAtivo = [e] { return e->GetEditorAtivo(); };
    saveFlow_.TexturaSalva = [e](int slot) { e->TexturaSalva(slot); };
}

void TMainWindow::ThumbnailEdit(QObject* sender, int slot)
{
    Tab->setCurrentIndex(1);
    if (sender && sender->objectName() == QLatin1String("AlphaChannel")) {
        EditTexture(slot, true);
        return;
    }
    if (sender && sender == TreeMenu().miEditTexturePart) {
        const int part = SceneDrawSettings.selectedPart;
        if (part >= 0 && part < Scene.MeshCount() && Scene.meshTable[size_t(part)].textureSlot >= 0)
            slot = Scene.meshTable[size_t(part)].textureSlot;
    }
    EditTexture(slot, false);
}

bool TMainWindow::EditTexture(int32_t slot, bool alpha)
{
    if (textureEdit_.state() != TextureEditLink::State::Idle || !Editor || !SaveTable)
        return false;
    const TextureTable& table = *SaveTable;
    const TextureSlot* first = EditableSlot(table, slot);
    if (!first)
        return false;
    const int w = first->SystemSurface->width(), h = first->SystemSurface->height();
    std::vector<int> list;
    if (TextureThumbnails && TextureThumbnails->GroupCount() > 0 && TextureThumbnails->EstaAgrupada(slot)) {
        for (int i = 0; i < TextureThumbnails->GroupCount(); ++i) {
            const int g = TextureThumbnails->Group()[size_t(i)].slot;
            const TextureSlot* s = EditableSlot(table, g);
            // The editor lays the group side by side at one size.
            if (s && s->SystemSurface->width() == w && s->SystemSurface->height() == h)
                list.push_back(g);
        }
    }
    if (list.empty())
        list.push_back(slot);
    const int n = int(std::min<size_t>(list.size(), kMaxEditTextures));
    list.resize(size_t(n));
    TNomesTextura names{};
    TIndicesTextura indices{};
    for (int i = 0; i < n; ++i) {
        names[size_t(i)] = table.Slot(list[size_t(i)])->FileName;
        indices[size_t(i)] = uint8_t(list[size_t(i)]);
    }

    Editor->move(Config.EditorLeft, Config.EditorTop);
    if (ConfigLoaded)
        EditorConfig = Config.EditorSettings;
    if (Config.EditorAutosize)
        Editor->AlteraTamanho(w * n, h);
    else
        Editor->resize(Config.EditorWidth, Config.EditorHeight);

    if (const Result r = textureEdit_.Begin(&table, list); !r) {
        MessageDlg("The texture could not be opened in the editor: " + r.error, MsgIcon::Error, mbOK);
        return false;
    }
    if (!Config.UseBuiltInEditor)
        return EditInOutsideEditor(*Editor, n, w, h, names, indices, alpha, Config.ExternalEditorPath);
    // The built-in editor works on colour and alpha at once.
    Editor->show();
    const Result r = Editor->EditarSuperficie(uint8_t(n), w, h, tvCimaEsquerda, false, &names, &indices);
    if (r)
        return true;
    // Nothing was taken: the close hands everything back as an edit without changes.
    Editor->close();
    update_text(255, TRect{});  // nothing when the close reported already
    MessageDlg("The texture could not be opened in the editor: " + r.error, MsgIcon::Error, mbOK);
    return false;
}

void TMainWindow::ReloadOutsideEditorBitmap()
{
    if (Editor && Editor->Editor3ExeAtivo)
        Editor->Editor3ExeCarregaBitmap();
}

void TMainWindow::lock_text(uint8_t n, uint8_t** address)
{
    *address = nullptr;
    if (!SaveTable)
        return;
    if (const TextureSlot* s = EditableSlot(*SaveTable, n))
        *address = s->SystemSurface->Lock();
}

void TMainWindow::unlock_text(uint8_t n)
{
    if (!SaveTable)
        return;
    if (TextureSlot* s = SaveTable->Slot(n); s && s->SystemSurface && s->SystemSurface->locked())
        s->SystemSurface->Unlock();
}

void TMainWindow::update_text(uint8_t n, TRect area)
{
    if (n < 254) {
        if (!SaveTable || !EditableSlot(*SaveTable, n))
            return;
        if (area.Right > area.Left && area.Bottom > area.Top)
            SaveTable->UpdateTextureSurface(
                n, TextureRect{area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top});
        else
            SaveTable->UpdateTextureSurface(n);
        // The views show it at their next frame; the stroke goes on meanwhile.
        if (Visual3d)
            Visual3d->RequestRender();
        return;
    }
    if (!textureEdit_.BeginClose())
        return;
    if (Editor) {
        Config.EditorLeft = Editor->x();
        Config.EditorTop = Editor->y();
        Config.EditorWidth = Editor->width();
        Config.EditorHeight = Editor->height();
    }
    Config.EditorSettings = EditorConfig;
    bool changed = false;
    const std::vector<int>& held = textureEdit_.Slots();
    for (size_t i = 0; i < held.size(); ++i) {
        const int s = held[i];
        TextureSlot* slot = SaveTable ? SaveTable->Slot(s) : nullptr;
        if (!slot)
            continue;
        RefreshTextureThumbnail(*SaveTable, s);
        if (!Editor)
            continue;
        const TEstadoText& state = Editor->EstadosTextura[i];
        slot->HasAlpha = state.Translucida != 0;
        if (state.Alterada) {
            slot->Modified = true;
            changed = true;
        }
    }
    // The session changed the textures also when its paint was saved from the main
    // window meanwhile (the editor then finds no change since that save).
    const bool painted = changed || (SaveTable && textureEdit_.Copies() &&
                                     AnyDiffers(*textureEdit_.Copies(), *SaveTable));
    if (painted && SaveTable)
        UpdateSceneTransparency(Scene, *SaveTable);
    // The copies become an undo step when the session changed something; the window's
    // commands come back with the link's signal.
    textureEdit_.EndClose(painted);
    if (painted)
        RedrawView();
}

// ---- undo ----

void TMainWindow::UpdateUndoCommands()
{
    const bool on = !textureEdit_.UndoSteps().Empty();
    for (QAction* a : {Undo, ToolButton12})
        textureEdit_.SetCondition(a, on);
}

void TMainWindow::UndoClick()
{
    const TextureUndo& steps = textureEdit_.UndoSteps();
    if (steps.Empty())
        return;
    // A step is a whole editing session, saved paint included: one key must not throw
    // that away unasked.
    if (MessageDlg(UndoQuestion(steps.Entry(steps.Count() - 1), SaveTable), MsgIcon::Confirmation, mbYes | mbNo) !=
        mrYes)
        return;
    PopUndo();
}

void TMainWindow::PopUndo()
{
    if (!SaveTable)
        return;
    const std::vector<int> restored = textureEdit_.UndoSteps().Pop(*SaveTable);
    UpdateUndoCommands();
    for (int s : restored)
        RefreshTextureThumbnail(*SaveTable, s);
    UpdateSceneTransparency(Scene, *SaveTable);
    RedrawView();
}

void TMainWindow::ClearUndo()
{
    textureEdit_.ClearUndo();
    UpdateUndoCommands();
}
