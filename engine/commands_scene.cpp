#include "engine/commands_scene.h"

#include "engine/commands_component.h"
#include "engine/page.h"
#include "files/stream_io.h"

namespace kavo {

namespace {

void Read(TStream& stream, std::initializer_list<TKavoParser*> expressions) {
    for (TKavoParser* expression : expressions) expression->LoadFromStream(stream);
}

}  // namespace

void TComFlip::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    Read(stream, {&transitionType, &duration, &reverse, &moveMode});
    ReadExpressionList(stream, names);
    Read(stream, {&freeAfter, &param0, &param1});
    if (Page().Version() >= 101) Read(stream, {&maskFile});
    if (Page().Version() >= 107) Read(stream, {&blocksEvents});
}

void TComGetProp::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    Read(stream, {&component, &propertyId});
    variable = ReadStreamString(stream);
}

void TComSetProp::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    Read(stream, {&component, &propertyId, &value});
}

void TComOneExpression::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    Read(stream, {&component});
}

void TComTextIns::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    const int32_t size = ReadStreamCount(stream, 1);
    textData.resize(static_cast<size_t>(size));
    stream.ReadBuffer(textData.data(), size);
    Read(stream, {&messageBox, &recordMark, &wait});
    if (Page().Version() >= 107) Read(stream, {&blocksEvents});
}

void TComMovieStop::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    Read(stream, {&component, &fadeTime, &wait});
    if (Page().Version() >= 107) Read(stream, {&blocksEvents});
}

void TComCallHist::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    Read(stream, {&messageBox, &start, &count, &flag});
    if (Page().Version() >= 111) Read(stream, {&historyFormat});
}

void TComPropMotion::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    Read(stream, {&name, &target, &propertyId, &targetValue, &duration, &motionType});
    if (Page().Version() >= 108) Read(stream, {&paused});
}

void TComEntryHist::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    Read(stream, {&component});
    if (Page().Version() >= 111) Read(stream, {&historyFormat});
}

}  // namespace kavo
