/*
 * Creates scene components from script commands and sets their properties from the command's
 * compiled expressions. The constructor allocates a parser for each property id in the page's
 * mask, and loading fills those parsers in ascending id order. On execution a creating command
 * makes its component in the scene behind Bases, then walks kPropertyApplyOrder, running each
 * carried expression and handing its value to the component. Without a scene, nothing is created
 * and the script simply goes on.
 */
#include "engine/commands_component.h"

#include "components/component_props.h"
#include "components/kavo_base_list.h"
#include "components/kavo_box.h"
#include "components/kavo_button.h"
#include "components/kavo_cg_label.h"
#include "components/kavo_cinema.h"
#include "components/kavo_control.h"
#include "components/kavo_custom_image.h"
#include "components/kavo_edit.h"
#include "components/kavo_fire.h"
#include "components/kavo_gauge.h"
#include "components/kavo_images.h"
#include "components/kavo_label.h"
#include "components/kavo_map_image.h"
#include "components/kavo_menu.h"
#include "components/kavo_mes.h"
#include "components/kavo_particle.h"
#include "components/kavo_prev_menu.h"
#include "components/kavo_screen.h"
#include "components/kavo_scrollbar.h"
#include "components/kavo_slider.h"
#include "components/kavo_sound.h"
#include "components/kavo_tile.h"
#include "components/kavo_timer.h"
#include "components/kavo_video.h"
#include "components/kavo_wave.h"
#include "components/property_table.h"
#include "engine/page.h"
#include "files/stream_io.h"
#include "script/param_value.h"

namespace kavo {
namespace {

// The value an applied property takes when its expression leaves none.
int32_t CreationDefault(int id) {
    // Ids without a case give 0, so a property whose neutral value is something else needs an
    // entry. For example, a PR_ALPHA expression that leaves no value must yield 255 here, not 0.
    switch (id) {
        case PR_ZOOMX:
        case PR_ZOOMY:
        case PR_TEXTDELAY:
            return 256;
        case PR_COLOR:
        case PR_BORDERCOLOR:
        case PR_HOVERCOLOR:
            return -1;
        case PR_ALPHA:
            return 255;
        case PR_FONTHEIGHT:
            return 16;
        case PR_VOLUME:
            return 1000;
        case PR_WAVELEN:
            return 100;
        case PR_COLCOUNT:
        case PR_ROWCOUNT:
        case PR_AMP:
        case PR_SMALLCHANGE:
        case PR_LARGECHANGE:
        case PR_GLYPHWIDTH:
        case PR_GLYPHHEIGHT:
        case PR_VISIBLE:
        case PR_OVERLAY:
            return 1;
        default:
            return 0;
    }
}

// The creation default as a value of the property's form.
void ApplyDefault(TKavoObject& component, uint8_t id) {
    switch (GetPropertyForm(id)) {
        // Text and handler properties get a freshly constructed string value; CreationDefault is
        // not consulted for them.
        case PropertyForm::Str:
        case PropertyForm::Handler: {
            TParamStr value;
            SetComponentProp(component, id, value);
            return;
        }
        case PropertyForm::Flag: {
            TParamFlag value;
            // Any nonzero creation default switches the flag on, so an id that returns 1 or -1
            // becomes true and one that falls to 0 becomes false.
            value.SetAsBool(CreationDefault(id) != 0);
            SetComponentProp(component, id, value);
            return;
        }
        // CreationDefault is not consulted here either: a case added there for a property of this
        // form would have no effect.
        case PropertyForm::Real: {
            TParamFloat value;
            SetComponentProp(component, id, value);
            return;
        }
        default: {
            TParamInt value;
            value.SetAsInt(CreationDefault(id));
            SetComponentProp(component, id, value);
            return;
        }
    }
}

// Read-only or taken over by a command of their own: never applied.
bool IsApplied(int id) {
    // An id listed here is skipped even when the command carries it, and the apply loop does not
    // run its expression. PR_APPEARX and PR_APPEARY are instead copied as whole expressions by
    // TComParticleNew.
    switch (id) {
        case PR_CARETX:
        case PR_CARETY:
        case PR_APPEARX:
        case PR_APPEARY:
        case PR_PLAYING:
        case PR_COMPOTYPE:
        case PR_PLUSX:
        case PR_PLUSY:
        case PR_CARETHEIGHT:
            return false;
        default:
            return true;
    }
}

// A parent name that is empty, gives no value or names no control puts the component on the active
// screen.
void ApplyParent(TComComponent& command, TKavoObject& component) {
    TKavoScene* scene = component.GetOwner();
    // The parent is looked up in the component's own scene, so a component without an owner keeps
    // the parent it has.
    if (!scene) return;
    TKavoControl* parent = scene->FindControl(command.GetStr(PR_PARENT, {}));
    if (!parent) parent = scene->GetActiveBase();
    component.SetParent(parent);
}

// Makes a component of class T in the main scene, lets before prepare it and applies the command; the
// component, nullptr without a scene.
template <typename T, typename Before>
T* CreateAndApply(TComComponent& command, Before before) {
    if (!Bases) return nullptr;
    T& component = CreateComponent<T>(*Bases);
    // Runs while the component still has its initial state, so a copied expression is in place
    // before the first setter is called.
    before(component);
    // If a setter throws, the return below is not reached, and neither is any follow-up in the
    // caller, such as starting playback.
    ApplyComponentProperties(command, component);
    return &component;
}

template <typename T>
T* CreateAndApply(TComComponent& command) {
    return CreateAndApply<T>(command, [](T&) {});
}

// A new sound or movie starts playing, with a fade-in when it has a delay.
template <typename T>
void CreateAndPlay(TComComponent& command) {
    // GetDelay is asked only after the properties have been applied, so the command's own settings
    // can decide between the two play states.
    if (T* media = CreateAndApply<T>(command))
        media->SetPlayState(media->GetDelay() != 0 ? LP_PLAYFADE : LP_PLAY);
}

}  // namespace

// The set of parsers made here is also the layout of the command's record, since loading reads one
// expression for each slot that is not null. The page must therefore have its mask before it
// constructs its commands.
TComComponent::TComComponent(TPage& page, uint8_t code) : TCommand(page, code) {
    for (int id = 0; id < kPropertyCount; ++id)
        if (page.MaskHas(code, id)) expressions_[static_cast<size_t>(id)] = std::make_unique<TKavoParser>();
}

void TComComponent::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    // The stream holds no ids; the order alone says which property an expression belongs to. With
    // a mask of ids 2 and 5, the first expression goes to slot 2 and the second to slot 5.
    for (auto& expression : expressions_)
        if (expression != nullptr) expression->LoadFromStream(stream);
}

TKavoParser* TComComponent::Expression(int id) const {
    // The range is checked before the cast, because a negative id would turn into a huge index.
    return id >= 0 && id < kPropertyCount ? expressions_[static_cast<size_t>(id)].get() : nullptr;
}

// Each call runs the expression again, so any side effects it has are repeated. Fetch the value
// once and reuse it within a step.
const TCustomParam* TComComponent::Value(int id) const {
    TKavoParser* expression = Expression(id);
    return expression != nullptr ? Evaluate(*expression) : nullptr;
}

// An absent property and an expression without a value both give the fallback. A caller that must
// tell them apart checks Expression first, as ApplyComponentProperties does.
int32_t TComComponent::GetInt(int id, int32_t otherwise) const {
    const TCustomParam* value = Value(id);
    return value != nullptr ? value->GetAsInt() : otherwise;
}

Extended TComComponent::GetFloat(int id, Extended otherwise) const {
    const TCustomParam* value = Value(id);
    return value != nullptr ? value->GetAsFloat() : otherwise;
}

bool TComComponent::GetBool(int id, bool otherwise) const {
    const TCustomParam* value = Value(id);
    return value != nullptr ? value->GetAsBool() : otherwise;
}

std::string TComComponent::GetStr(int id, std::string_view otherwise) const {
    const TCustomParam* value = Value(id);
    return value != nullptr ? value->GetAsStr() : std::string(otherwise);
}

// The sequence comes from kPropertyApplyOrder and not from the ids, and each expression is run
// just before its own setter rather than all of them up front. An error partway therefore leaves
// the earlier properties set and the later ones untouched.
void ApplyComponentProperties(TComComponent& command, TKavoObject& component) {
    for (const PropertyId id : kPropertyApplyOrder) {
        // Only what the command carries: an absent id keeps the component's own default (a control
        // made without PR_PARENT has no parent and is not shown).
        if (command.Expression(id) == nullptr || !IsApplied(id)) continue;
        // Inside this switch, continue moves on to the next property, while break leads to the
        // general setter below. The parent, name and tag need the former because they have already
        // been handled in full.
        switch (id) {
            case PR_PARENT:
                ApplyParent(command, component);
                continue;
            case PR_NAME:
                // An empty name leaves the component nameless; it takes no other object's place.
                component.SetName(command.GetStr(id, {}));
                continue;
            case PR_TAG:
                component.SetTag(command.GetStr(id, {}));
                continue;
            case PR_LEFT:
                // An image waiting for its layout takes its picture's size before it is placed.
                if (auto* image = dynamic_cast<TKavoCustomImage*>(&component);
                    image && image->GetNeedsRelayout()) {
                    image->FitWidthToImage();
                    image->FitHeightToImage();
                }
                break;
            default:
                break;
        }
        if (const TCustomParam* value = command.Value(id))
            SetComponentProp(component, id, *value);
        else
            ApplyDefault(component, id);
    }
    // Done once after the loop, so a setter that throws also skips it.
    component.Invalidate();
}

void TComCinema::Execute(TCallMan&, TPage*&, int32_t& pc) {
    // Moved before any work because pc is the interpreter's own counter: if creation or a setter
    // throws, the command has already been passed and is not run again. The other creating
    // commands keep the same order.
    ++pc;
    CreateAndApply<TKavoCinema>(*this);
}

void TComBoxNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoBox>(*this);
}

void TComImgNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoImages>(*this, [this](TKavoImages& images) {
        // The expression itself is handed over, not its current value. IsApplied does not exclude
        // PR_DELAY, so the general loop may evaluate it as well.
        if (TKavoParser* delay = Expression(PR_DELAY)) images.DelayExpression().Assign(*delay);
    });
}

void TComCaption::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoLabel>(*this);
}

void TComMesNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoMes>(*this);
}

void TComBtnNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoButton>(*this);
}

void TComTileNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoTile>(*this);
}

void TComMapImgNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoMapImage>(*this);
}

void TComCGCaption::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoCGLabel>(*this);
}

void TComGaugeNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoGauge>(*this);
}

void TComMenu::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    // A setter that raised ends the command before the menu opens.
    if (TKavoMenu* menu = CreateAndApply<TKavoMenu>(*this)) menu->SetPlayState(LP_PLAYFADE);
}

void TComSliderNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoSlider>(*this);
}

void TComScrollbarNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoScrollbar>(*this);
}

void TComMovie::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndPlay<TKavoVideo>(*this);
}

void TComSound::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndPlay<TKavoSound>(*this);
}

void TComPrevMenuNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoPrevMenu>(*this);
}

void TComTimer::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoTimer>(*this);
}

void TComEditNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoEdit>(*this);
}

void TComMemoNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoMemo>(*this);
}

void TComParticleNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    if (!Bases) return;
    // The factory returns a general type, so the result is cast; a null or a component of another
    // class ends the command here.
    auto* emitter = dynamic_cast<TKavoParticle*>(Bases->CreateComponent(LT_PARTICLE));
    if (!emitter) return;
    // IsApplied holds back PR_APPEARX and PR_APPEARY, so the general loop does not deliver them
    // and they have to be copied here.
    if (TKavoParser* x = Expression(PR_APPEARX)) emitter->AppearXExpression().Assign(*x);
    if (TKavoParser* y = Expression(PR_APPEARY)) emitter->AppearYExpression().Assign(*y);
    if (TKavoParser* delay = Expression(PR_DELAY)) emitter->DelayExpression().Assign(*delay);
    ApplyComponentProperties(*this, *emitter);
}

void TComFireNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoFire>(*this);
}

void TComWaveNew::Execute(TCallMan&, TPage*&, int32_t& pc) {
    ++pc;
    CreateAndApply<TKavoWave>(*this);
}

// The number of property expressions depends on the mask, so the invert flag and the names can be
// found only after the base part has been read to its end.
void TComCabinet::LoadFromStream(TStream& stream) {
    TComComponent::LoadFromStream(stream);
    invert_.LoadFromStream(stream);
    ReadExpressionList(stream, names_);
}

}  // namespace kavo
