#pragma once
// The commands that feed and clear message boxes (TextIns, TextClr), show, clear and shape the message
// history (CallHist, ClrHist, FormatHist), forget the already-read marks (ClrRead), and stop, restart or
// close media and menus (MovieStop, MediaPlay, MenuClose).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/kavo_handle.h"
#include "engine/commands_scene.h"

namespace kavo {

// A command that may wait on the component it acts on. While it stays it gives the tick back, so that
// the interpreter does not step it again and again in the same tick.
class TComTargetWait : public TCommand {
public:
    using TCommand::TCommand;
    bool YieldsControl() const override { return wait_ != 0; }
    bool BlocksEvents() const override { return blocksEvents_ != 0; }
    // The target's name (empty when it is gone), the wait flag and the blocks-events flag.
    void SaveState(std::unique_ptr<TQrMemoryStream>& state) override;
    void LoadState(TStream& stream) override;

protected:
    // The component a saved name stands for, nullptr when none fits.
    virtual TKavoObject* FindTarget(std::string_view name) const = 0;
    // The target while it still exists in the scene.
    TKavoObject* ExistingTarget() const;

    TKavoHandle target_;
    uint8_t wait_ = 0;
    uint8_t blocksEvents_ = 0;
};

class TComTextIns final : public TComTargetWait {
public:
    using TComTargetWait::TComTargetWait;
    void LoadFromStream(TStream& stream) override;
    void Enter(TCallMan& callMan) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

    std::string textData;  // the text as a glyph stream, which the message box reads through the page
    TKavoParser messageBox, recordMark, wait, blocksEvents;

private:
    TKavoObject* FindTarget(std::string_view name) const override;
};

class TComTextClr final : public TComOneExpression {
public:
    using TComOneExpression::TComOneExpression;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

class TComCallHist final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

    TKavoParser messageBox, start, count, flag, historyFormat;
};

class TComClrHist final : public TCommand {
public:
    using TCommand::TCommand;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

// FormatHist: the layout of a history format, from a model component.
class TComEntryHist final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

    TKavoParser component, historyFormat;
};

class TComClrRead final : public TCommand {
public:
    using TCommand::TCommand;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

class TComMovieStop final : public TComTargetWait {
public:
    using TComTargetWait::TComTargetWait;
    void LoadFromStream(TStream& stream) override;
    void Enter(TCallMan& callMan) override;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;

    TKavoParser component, fadeTime, wait, blocksEvents;

private:
    TKavoObject* FindTarget(std::string_view name) const override;
};

class TComMediaPlay final : public TComOneExpression {
public:
    using TComOneExpression::TComOneExpression;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

// Waits until the named component exists, then closes it.
class TComMenuClose final : public TComOneExpression {
public:
    using TComOneExpression::TComOneExpression;
    void Execute(TCallMan& callMan, TPage*& page, int32_t& pc) override;
};

}  // namespace kavo
