#pragma once
// The records of the scene, text, history and media commands. Their behaviour comes with the scene and
// the message box; until then they are read and stored, and a step only moves past them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/command.h"

namespace kavo {

class TComFlip final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser transitionType, duration, reverse, moveMode;
    std::vector<std::unique_ptr<TKavoParser>> names;
    TKavoParser freeAfter, param0, param1, maskFile, blocksEvents;
};

class TComGetProp final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser component, propertyId;
    std::string variable;
};

class TComSetProp final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser component, propertyId, value;
};

// A command whose record is one expression naming a component or a message box.
class TComOneExpression : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser component;
};

class TComObjDel final : public TComOneExpression {
public:
    using TComOneExpression::TComOneExpression;
};

class TComMenuClose final : public TComOneExpression {
public:
    using TComOneExpression::TComOneExpression;
};

class TComTextClr final : public TComOneExpression {
public:
    using TComOneExpression::TComOneExpression;
};

class TComMediaPlay final : public TComOneExpression {
public:
    using TComOneExpression::TComOneExpression;
};

class TComTextIns final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    std::string textData;  // the text as a glyph stream
    TKavoParser messageBox, recordMark, wait, blocksEvents;
};

class TComMovieStop final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser component, fadeTime, wait, blocksEvents;
};

class TComClrHist final : public TCommand {
public:
    using TCommand::TCommand;
};

class TComClrRead final : public TCommand {
public:
    using TCommand::TCommand;
};

class TComCallHist final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser messageBox, start, count, flag, historyFormat;
};

class TComPropMotion final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser name, target, propertyId, targetValue, duration, motionType, paused;
};

class TComEntryHist final : public TCommand {
public:
    using TCommand::TCommand;
    void LoadFromStream(TStream& stream) override;

    TKavoParser component, historyFormat;
};

}  // namespace kavo
