#include "engine/commands_scene.h"

#include "engine/commands_component.h"
#include "engine/page.h"
#include "files/stream_io.h"

namespace kavo {

void TComFlip::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&transitionType, &duration, &reverse, &moveMode});
    ReadExpressionList(stream, names);
    ReadExpressions(stream, {&freeAfter, &param0, &param1});
    if (Page().Version() >= 101) maskFile.LoadFromStream(stream);
    if (Page().Version() >= 107) blocksEvents.LoadFromStream(stream);
}

void TComGetProp::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&component, &propertyId});
    variable = ReadStreamString(stream);
}

void TComSetProp::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&component, &propertyId, &value});
}

void TComOneExpression::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    component.LoadFromStream(stream);
}

void TComTextIns::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    const int32_t size = ReadStreamCount(stream, 1);
    textData.resize(static_cast<size_t>(size));
    stream.ReadBuffer(textData.data(), size);
    ReadExpressions(stream, {&messageBox, &recordMark, &wait});
    if (Page().Version() >= 107) blocksEvents.LoadFromStream(stream);
}

void TComMovieStop::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&component, &fadeTime, &wait});
    if (Page().Version() >= 107) blocksEvents.LoadFromStream(stream);
}

void TComCallHist::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&messageBox, &start, &count, &flag});
    if (Page().Version() >= 111) historyFormat.LoadFromStream(stream);
}

void TComPropMotion::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    ReadExpressions(stream, {&name, &target, &propertyId, &targetValue, &duration, &motionType});
    if (Page().Version() >= 108) paused.LoadFromStream(stream);
}

void TComEntryHist::LoadFromStream(TStream& stream) {
    TCommand::LoadFromStream(stream);
    component.LoadFromStream(stream);
    if (Page().Version() >= 111) historyFormat.LoadFromStream(stream);
}

}  // namespace kavo
