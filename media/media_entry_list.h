#pragma once
// The media library's entry points the binding looks up, in lookup order, as an X-macro: the C name is
// "kavo" and the word. It includes nothing, so a stand-in library can name them all.
// clang-format off
#define KAVO_MEDIA_ENTRIES(X)                                                                            \
    X(Init) X(Final)                                                                                     \
    X(SndmanAdd) X(SndmanAddMem) X(SndmanDel)                                                            \
    X(SoundPlay) X(SoundGetPan) X(SoundSetPan) X(SoundGetVol) X(SoundSetVol)                             \
    X(VidmanAdd) X(VidmanDel) X(VidmanProcessEvent) X(VidmanPause) X(VidmanRestart) X(VidmanSuspend)     \
    X(VidmanResume) X(VidmanGetDIB) X(VidmanFreeDIB)                                                     \
    X(VideoPlay) X(VideoPause) X(VideoIsPaused) X(VideoIsPlaying) X(VideoIsEnd) X(VideoGetLen)           \
    X(VideoGetPosition) X(VideoSetPosition) X(VideoSetRect) X(VideoGetVisible) X(VideoSetVisible)        \
    X(VideoGetVol) X(VideoSetVol) X(VideoGetPan) X(VideoSetPan) X(VideoGetAutoRepeat)                    \
    X(VideoSetAutoRepeat) X(VideoGetSourceWidth) X(VideoGetSourceHeight) X(VideoSuspend) X(VideoResume)  \
    X(VideoGetDIBInfo) X(VideoGetDC) X(VideoReleaseDC) X(VideoNeedPaint)                                 \
    X(ScreenGetVideoModeCount) X(ScreenGetVideoMode) X(ScreenSetVideoMode)                               \
    X(WmpmanAdd) X(WmpmanDel) X(WmpmanProcessEvent) X(WmpmanRestore)                                     \
    X(WmpPlay) X(WmpPause) X(WmpGetLen) X(WmpGetPosition) X(WmpSetPosition) X(WmpGetBuffPos)             \
    X(WmpGetBuffSize) X(WmpGetWritePos) X(WmpGetPan) X(WmpSetPan) X(WmpGetVol) X(WmpSetVol)              \
    X(WmpGetAutoRepeat) X(WmpSetAutoRepeat) X(WmpIsEnd) X(WmpIsPaused) X(WmpIsPlaying)                   \
    X(OggmanAdd) X(OggmanDel) X(OggmanProcessEvent) X(OggmanRestore) X(OggmanGetCount)                   \
    X(OggmanSetUseThread) X(OggmanUpdate)                                                                \
    X(OggPlay) X(OggGetBuffPos) X(OggGetBuffSize) X(OggGetWritePos) X(OggPause) X(OggIsPaused)           \
    X(OggIsPlaying) X(OggGetLen) X(OggGetPosition) X(OggSetPosition) X(OggGetAutoRepeat)                 \
    X(OggSetAutoRepeat) X(OggGetRepeatPos) X(OggSetRepeatPos) X(OggIsEnd) X(OggGetPan) X(OggSetPan)      \
    X(OggGetVol) X(OggSetVol)                                                                            \
    X(OggStrmanAdd) X(OggStrmanDel)                                                                      \
    X(OggStrGetSize) X(OggStrRead) X(OggStrGetPos) X(OggStrSetPos) X(OggStrGetLen) X(OggStrGetFormat)  \
    /* This platform's own: the picture of a movie shown over the panel, which the player lays there. */ \
    X(VideoGetOverlay)
// clang-format on
