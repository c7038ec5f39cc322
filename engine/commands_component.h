#pragma once
// The commands that create components, and the cabinet commands: one compiled expression per property
// that the page's mask for the command's code carries, in id order. Each of the 22 creating commands
// makes its component in the main scene and applies the properties it carries.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"
#include "script/vocabulary.h"

namespace kavo {

class TKavoObject;

class TComComponent : public TCommand {
public:
    // Takes the page's mask for the command's code.
    TComComponent(TPage& page, uint8_t code);
    void LoadFromStream(TStream& stream) override;

    // The expression of a property id; nullptr when the command does not carry it.
    TKavoParser* Expression(int id) const;
    // Runs the expression of the id; its value, or nullptr when it is absent or leaves none.
    const TCustomParam* Value(int id) const;
    // The expression's reading, or the default when it is absent or leaves no value.
    int32_t GetInt(int id, int32_t otherwise) const;
    Extended GetFloat(int id, Extended otherwise) const;
    bool GetBool(int id, bool otherwise) const;
    std::string GetStr(int id, std::string_view otherwise) const;

private:
    std::array<std::unique_ptr<TKavoParser>, kPropertyCount> expressions_;
};

class TComControl : public TComComponent {
public:
    using TComComponent::TComComponent;
};

// Applies the properties the command carries to a new component, in the fixed application order, each
// with its creation default where its expression leaves no value, then invalidates the component; the
// properties it does not carry keep the component's own values. A setter that raises ends the
// application.
void ApplyComponentProperties(TComComponent& command, TKavoObject& component);

// The creating commands: each makes its component and applies the properties.
#define KAVO_CREATING_COMMAND(name, base)                                    \
    class name final : public base {                                         \
    public:                                                                  \
        using base::base;                                                    \
        void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override; \
    };
KAVO_CREATING_COMMAND(TComBoxNew, TComControl)
// Before the properties, the image's frame-delay expression becomes a copy of the command's PR_DELAY.
KAVO_CREATING_COMMAND(TComImgNew, TComControl)
KAVO_CREATING_COMMAND(TComCaption, TComControl)
KAVO_CREATING_COMMAND(TComMesNew, TComControl)
KAVO_CREATING_COMMAND(TComBtnNew, TComControl)
KAVO_CREATING_COMMAND(TComTileNew, TComControl)
KAVO_CREATING_COMMAND(TComMapImgNew, TComControl)
KAVO_CREATING_COMMAND(TComCGCaption, TComControl)
KAVO_CREATING_COMMAND(TComGaugeNew, TComControl)
// After the properties, the menu rolls open.
KAVO_CREATING_COMMAND(TComMenu, TComControl)
KAVO_CREATING_COMMAND(TComSliderNew, TComControl)
KAVO_CREATING_COMMAND(TComScrollbarNew, TComControl)
// After the properties, Movie and Sound start playing: with a fade-in when the delay is not 0.
KAVO_CREATING_COMMAND(TComMovie, TComControl)
KAVO_CREATING_COMMAND(TComSound, TComComponent)
// The film loads with PR_SOURCE; one that fails ends the command with the error.
KAVO_CREATING_COMMAND(TComCinema, TComControl)
KAVO_CREATING_COMMAND(TComPrevMenuNew, TComControl)
KAVO_CREATING_COMMAND(TComTimer, TComComponent)
KAVO_CREATING_COMMAND(TComEditNew, TComControl)
KAVO_CREATING_COMMAND(TComMemoNew, TComControl)
// Made by the scene's factory; before the properties, the emitter takes copies of the command's
// PR_APPEARX, PR_APPEARY and PR_DELAY, which it evaluates at each emission.
KAVO_CREATING_COMMAND(TComParticleNew, TComControl)
KAVO_CREATING_COMMAND(TComFireNew, TComControl)
KAVO_CREATING_COMMAND(TComWaveNew, TComControl)
#undef KAVO_CREATING_COMMAND

// The component record, then the invert flag and the list of names. The cabinet commands move the
// controls a list selects into and out of a named cabinet (engine/commands_cabinet.cpp).
class TComCabinet : public TComComponent {
public:
    using TComComponent::TComComponent;
    void LoadFromStream(TStream& stream) override;

    TKavoParser& Invert() { return invert_; }
    const std::vector<std::unique_ptr<TKavoParser>>& Names() const { return names_; }

protected:
    // Evaluates the invert flag and the names: a control is selected when its name is the whole text of
    // one of the names that left a value, xor invert.
    struct Selection {
        bool invert = false;
        std::vector<std::string> names;
        bool Selects(const std::string& name) const;
    };
    Selection EvaluateSelection();

private:
    TKavoParser invert_;
    std::vector<std::unique_ptr<TKavoParser>> names_;
};

// SaveCabinet: the selected children of the inactive screen go into the named cabinet (made on screen 0
// when no cabinet has the name); a cabinet left empty is deleted.
class TComCabinetSave final : public TComCabinet {
public:
    using TComCabinet::TComCabinet;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

// LoadCabinet: the selected children of the named cabinet go back to the inactive screen.
class TComCabinetLoad final : public TComCabinet {
public:
    using TComCabinet::TComCabinet;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

}  // namespace kavo
