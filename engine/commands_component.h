#pragma once
// The commands that create components, and the cabinet commands: one compiled expression per property
// that the page's mask for the command's code carries, in id order. Reading them is done here; creating
// the components and applying the properties comes with the scene.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"
#include "engine/vocabulary.h"

namespace kavo {

class TComComponent : public TCommand {
public:
    // Takes the page's mask for the command's code.
    TComComponent(TPage& page, uint8_t code);
    void LoadFromStream(TStream& stream) override;

    // The expression of a property id; nullptr when the command does not carry it.
    TKavoParser* Expression(int id) const;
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

#define KAVO_COMPONENT_COMMAND(name, base)  \
    class name final : public base {       \
    public:                                \
        using base::base;                  \
    };
KAVO_COMPONENT_COMMAND(TComBoxNew, TComControl)
KAVO_COMPONENT_COMMAND(TComImgNew, TComControl)
KAVO_COMPONENT_COMMAND(TComMesNew, TComControl)
KAVO_COMPONENT_COMMAND(TComTimer, TComComponent)
KAVO_COMPONENT_COMMAND(TComMovie, TComControl)
KAVO_COMPONENT_COMMAND(TComCinema, TComControl)
KAVO_COMPONENT_COMMAND(TComCaption, TComControl)
KAVO_COMPONENT_COMMAND(TComMenu, TComControl)
KAVO_COMPONENT_COMMAND(TComBtnNew, TComControl)
KAVO_COMPONENT_COMMAND(TComParticleNew, TComControl)
KAVO_COMPONENT_COMMAND(TComFireNew, TComControl)
KAVO_COMPONENT_COMMAND(TComSound, TComComponent)
KAVO_COMPONENT_COMMAND(TComEditNew, TComControl)
KAVO_COMPONENT_COMMAND(TComMemoNew, TComControl)
KAVO_COMPONENT_COMMAND(TComMapImgNew, TComControl)
KAVO_COMPONENT_COMMAND(TComWaveNew, TComControl)
KAVO_COMPONENT_COMMAND(TComTileNew, TComControl)
KAVO_COMPONENT_COMMAND(TComSliderNew, TComControl)
KAVO_COMPONENT_COMMAND(TComScrollbarNew, TComControl)
KAVO_COMPONENT_COMMAND(TComGaugeNew, TComControl)
KAVO_COMPONENT_COMMAND(TComCGCaption, TComControl)
KAVO_COMPONENT_COMMAND(TComPrevMenuNew, TComControl)
#undef KAVO_COMPONENT_COMMAND

// The component record, then the invert flag and the list of names.
class TComCabinet : public TComComponent {
public:
    using TComComponent::TComComponent;
    void LoadFromStream(TStream& stream) override;

    TKavoParser& Invert() { return invert_; }
    const std::vector<std::unique_ptr<TKavoParser>>& Names() const { return names_; }

private:
    TKavoParser invert_;
    std::vector<std::unique_ptr<TKavoParser>> names_;
};

class TComCabinetSave final : public TComCabinet {
public:
    using TComCabinet::TComCabinet;
};

class TComCabinetLoad final : public TComCabinet {
public:
    using TComCabinet::TComCabinet;
};

}  // namespace kavo
