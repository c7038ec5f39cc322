#pragma once
// The C entry points of the companion media library kavo.so, and a function-pointer type for each, so
// that the player's binding can look them up by name with dlsym.
//
// Conventions: items are int32 handles (0 is never a valid handle; for a handle it does not know, every
// entry point does nothing and answers 0 or false, a volume -10000); Booleans go in as 0 or -1, and the
// library answers -1 for true; times and positions are milliseconds; volume is hundredths of a decibel,
// -10000 (silent) .. 0 (full); pan is -10000 (left)
// .. 10000 (right). Values outside those ranges are clamped.
#include <cstdint>

extern "C" {

typedef int32_t kavo_handle;
typedef int32_t kavo_bool;

enum { KAVO_FALSE = 0, KAVO_TRUE = -1, KAVO_VERSION = 108 };

// The player's stream callbacks; each receives the stream pointer given to an Add entry point.
typedef int32_t (*KavoStreamGetSizeFn)(void* stream);
typedef int32_t (*KavoStreamReadFn)(void* stream, void* buffer, int32_t count);
typedef int32_t (*KavoStreamGetPositionFn)(void* stream);
typedef int32_t (*KavoStreamSetPositionFn)(void* stream, int32_t position);
typedef void (*KavoFpuFn)(void);

// A window message as the player forwards it: window, message, wParam, lParam.
struct KavoMessage {
    void* window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

// The wave format record of a decoded stream (the 18-byte WAVEFORMATEX layout).
#pragma pack(push, 1)
struct KavoWaveFormat {
    uint16_t format_tag;  // 1: PCM
    uint16_t channels;
    uint32_t samples_per_sec;
    uint32_t avg_bytes_per_sec;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint16_t extra_size;  // always 0
};
#pragma pack(pop)

// A rectangle, half-open: left and top inside, right and bottom outside.
struct KavoRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A movie picture: rows of 32-bit pixels (blue, green, red, unused), top row first, pitch bytes apart.
struct KavoFrame {
    const void* pixels;
    int32_t pitch;
    int32_t width;
    int32_t height;
};

// A movie shown over the drawing panel: its current picture, a number that changes with the picture,
// the part of the picture shown (in picture pixels) and where it goes (in panel pixels).
struct KavoOverlay {
    KavoFrame frame;
    uint32_t serial;
    KavoRect source;
    KavoRect dest;
};

// --- Library ---

// 108.
int32_t kavoVersion(void);
// Opens the sound output (one device, 44,100 Hz, 16-bit stereo) and keeps the stream callbacks and the
// main window's cell, which holds the player's SDL window (the display modes are switched in it). The
// panel's cell, the instance, the sound-interface cell, the FPU callbacks and the option are accepted
// and not used on this platform. True when the sound device opened; false when no device could be had,
// in which case sounds still play silently in real time, so they end when they should.
kavo_bool kavoInit(void* main_window_cell, void* panel_cell, void* instance, void** sound_cell,
                   KavoStreamGetSizeFn get_size, KavoStreamReadFn read, KavoStreamGetPositionFn get_position,
                   KavoStreamSetPositionFn set_position, KavoFpuFn save_fpu, KavoFpuFn restore_fpu,
                   kavo_bool option);
// Frees every item and stream decoder (no stream is touched after it returns), stops the decoding
// thread and closes the sound output. Init may be called again afterwards.
void kavoFinal(void);

// --- Ogg manager: sound items (Ogg Vorbis or WAV) played by the library ---

// Creates a stopped item reading the stream (Ogg when is_ogg, else WAV). 0 when the stream holds no
// sound the library can play, or before Init. The stream must stay valid until kavoOggmanDel.
kavo_handle kavoOggmanAdd(void* stream, kavo_bool is_ogg);
// Frees the item; when it returns, the library no longer uses the item's stream.
void kavoOggmanDel(kavo_handle item);
// The library posts no window messages, so there is never one to handle: always 0.
int32_t kavoOggmanProcessEvent(const KavoMessage* message);
// Restores lost sound buffers; the output here never loses them, so there is nothing to do.
void kavoOggmanRestore(void);
// The number of items.
int32_t kavoOggmanGetCount(void);
// True (the player's build): the library's own thread keeps every item's decode buffer filled. False:
// the caller runs kavoOggmanUpdate once per tick.
void kavoOggmanSetUseThread(kavo_bool use_thread);
// Fills every item's decode buffer once, on the calling thread.
void kavoOggmanUpdate(void);

// --- Ogg items ---

// Starts or resumes; an item that stands at its end starts again from 0.
void kavoOggPlay(kavo_handle item);
void kavoOggPause(kavo_handle item);
kavo_bool kavoOggIsPaused(kavo_handle item);
// Started, not paused and not yet at its end.
kavo_bool kavoOggIsPlaying(kavo_handle item);
// Played to its end without repeat; stays true until SetPosition or Play.
kavo_bool kavoOggIsEnd(kavo_handle item);
int32_t kavoOggGetLen(kavo_handle item);
// The position heard (what the mixer has handed to the output), not what has been decoded ahead.
int32_t kavoOggGetPosition(kavo_handle item);
// Clamped to 0 .. length; clears the end.
void kavoOggSetPosition(kavo_handle item, int32_t ms);
kavo_bool kavoOggGetAutoRepeat(kavo_handle item);
// With repeat the item continues at the repeat position when it reaches its end.
void kavoOggSetAutoRepeat(kavo_handle item, kavo_bool repeat);
int32_t kavoOggGetRepeatPos(kavo_handle item);
// A repeat position at or past the end repeats from 0.
void kavoOggSetRepeatPos(kavo_handle item, int32_t ms);
int32_t kavoOggGetPan(kavo_handle item);
void kavoOggSetPan(kavo_handle item, int32_t pan);
int32_t kavoOggGetVol(kavo_handle item);
void kavoOggSetVol(kavo_handle item, int32_t volume);
// The item's decode buffer (44,100 Hz 16-bit stereo), in bytes: its size, the offset the mixer reads
// next and the offset the decoder writes next.
int32_t kavoOggGetBuffSize(kavo_handle item);
int32_t kavoOggGetBuffPos(kavo_handle item);
int32_t kavoOggGetWritePos(kavo_handle item);

// --- Ogg stream manager: decoders that hand out PCM bytes (16-bit, the file's rate and channels) ---

// 0 when the stream holds no sound the library can decode, or before Init.
kavo_handle kavoOggStrmanAdd(void* stream, kavo_bool is_ogg);
void kavoOggStrmanDel(kavo_handle decoder);

// --- Ogg streams ---

// The decoded size in bytes.
int32_t kavoOggStrGetSize(kavo_handle decoder);
// Reads up to count decoded bytes at the position; gives the bytes read.
int32_t kavoOggStrRead(kavo_handle decoder, void* buffer, int32_t count);
int32_t kavoOggStrGetPos(kavo_handle decoder);
// Clamped to 0 .. size; gives the new position.
int32_t kavoOggStrSetPos(kavo_handle decoder, int32_t position);
// The length in milliseconds.
int32_t kavoOggStrGetLen(kavo_handle decoder);
// Fills the record with the decoded format; false for an unknown handle or a null record.
kavo_bool kavoOggStrGetFormat(kavo_handle decoder, KavoWaveFormat* format);

// --- Sound manager: sound effects of their own bytes, played by the library's own voices ---

// A stopped item of the sound (Ogg Vorbis when it starts as an Ogg stream, else WAV in any encoding the
// library decodes) in the disk file at path (UTF-8), read from the file while it plays. 0 when the file
// cannot be opened or holds no sound the library can play, or before Init.
kavo_handle kavoSndmanAdd(const char* path);
// The same from a copy of size bytes, taken before it returns.
kavo_handle kavoSndmanAddMem(const void* data, int32_t size);
void kavoSndmanDel(kavo_handle item);

// --- Sound items ---

// Starts or resumes; an item that stands at its end starts again from 0.
void kavoSoundPlay(kavo_handle item);
int32_t kavoSoundGetPan(kavo_handle item);
void kavoSoundSetPan(kavo_handle item, int32_t pan);
int32_t kavoSoundGetVol(kavo_handle item);
void kavoSoundSetVol(kavo_handle item, int32_t volume);

// --- Screen: the display's modes ---

struct KavoVideoMode {
    int32_t width;
    int32_t height;
    int32_t bits_per_pixel;
    int32_t refresh_rate;  // Hz, 0: the display's default
};

// Reads the display's modes again and gives their number (0 without a display).
int32_t kavoScreenGetVideoModeCount(void);
// Fills the record with the mode of that index in the list last read; false for an index outside it or
// a null record.
kavo_bool kavoScreenGetVideoMode(int32_t index, KavoVideoMode* mode);
// Switches the main window (the window whose handle is in the cell given to kavoInit) to full screen in
// the mode of that index; -1 brings it back to a window. False when there is no such mode or window, or
// the display refuses.
kavo_bool kavoScreenSetVideoMode(int32_t index);

// --- Windows Media audio manager: sounds in ASF (".wma", ".asf", ".wmv"), decoded by FFmpeg ---

// Copies size bytes of a whole file and makes a stopped item of its sound, resampled to 44,100 Hz
// stereo. 0 when the data holds no sound the library can play (a protected file included), or before
// Init.
kavo_handle kavoWmpmanAdd(const void* data, int32_t size);
void kavoWmpmanDel(kavo_handle item);
// The library posts no window messages: always 0.
int32_t kavoWmpmanProcessEvent(const KavoMessage* message);
// Nothing to restore on this platform.
void kavoWmpmanRestore(void);

// --- Windows Media audio items: as the Ogg items, without a repeat position ---

void kavoWmpPlay(kavo_handle item);
void kavoWmpPause(kavo_handle item);
int32_t kavoWmpGetLen(kavo_handle item);
int32_t kavoWmpGetPosition(kavo_handle item);
void kavoWmpSetPosition(kavo_handle item, int32_t ms);
int32_t kavoWmpGetBuffPos(kavo_handle item);
int32_t kavoWmpGetBuffSize(kavo_handle item);
int32_t kavoWmpGetWritePos(kavo_handle item);
int32_t kavoWmpGetPan(kavo_handle item);
void kavoWmpSetPan(kavo_handle item, int32_t pan);
int32_t kavoWmpGetVol(kavo_handle item);
void kavoWmpSetVol(kavo_handle item, int32_t volume);
kavo_bool kavoWmpGetAutoRepeat(kavo_handle item);
void kavoWmpSetAutoRepeat(kavo_handle item, kavo_bool repeat);
kavo_bool kavoWmpIsEnd(kavo_handle item);
kavo_bool kavoWmpIsPaused(kavo_handle item);
kavo_bool kavoWmpIsPlaying(kavo_handle item);

// --- Video manager: movies decoded by FFmpeg on the library's thread ---

// Makes a stopped movie item. Its data comes through the stream callbacks when stream is not null, else
// from the disk file at path (UTF-8). Pictures are timed by the movie's sound, a voice of the mixer
// (silence where the movie has none). With render_into_image the player fetches each picture with
// kavoVideoGetDC; otherwise the picture is an overlay the player lays over the panel
// (kavoVideoGetOverlay). 0 when the data holds no movie the library can play, when a side of the
// picture is over 8192 pixels, or before Init. The stream must stay valid until kavoVidmanDel.
kavo_handle kavoVidmanAdd(const char* path, void* stream, kavo_bool render_into_image);
// Frees the item; when it returns, the library no longer reads its stream.
void kavoVidmanDel(kavo_handle item);
// The library posts no window messages: always 0.
int32_t kavoVidmanProcessEvent(const KavoMessage* message);
// Around a display change: no overlay is handed out from Suspend until Resume.
void kavoVidmanSuspend(void);
void kavoVidmanResume(void);
// Not used on this platform: they do nothing and answer 0.
void kavoVidmanPause(void);
void kavoVidmanRestart(void);
void* kavoVidmanGetDIB(void);
void kavoVidmanFreeDIB(void* dib);

// --- Movie items ---

void kavoVideoPlay(kavo_handle item);
void kavoVideoPause(kavo_handle item);
kavo_bool kavoVideoIsPaused(kavo_handle item);
kavo_bool kavoVideoIsPlaying(kavo_handle item);
// Stands at its end without repeat; stays true until SetPosition or Play.
kavo_bool kavoVideoIsEnd(kavo_handle item);
int32_t kavoVideoGetLen(kavo_handle item);
int32_t kavoVideoGetPosition(kavo_handle item);
// Clamped to 0 .. length.
void kavoVideoSetPosition(kavo_handle item, int32_t ms);
// The part of the picture shown (picture pixels) and its place on the panel (panel pixels) of an
// overlay; null rectangles are ignored.
void kavoVideoSetRect(kavo_handle item, const KavoRect* source, const KavoRect* dest);
kavo_bool kavoVideoGetVisible(kavo_handle item);
void kavoVideoSetVisible(kavo_handle item, kavo_bool visible);
int32_t kavoVideoGetVol(kavo_handle item);
void kavoVideoSetVol(kavo_handle item, int32_t volume);
int32_t kavoVideoGetPan(kavo_handle item);
void kavoVideoSetPan(kavo_handle item, int32_t pan);
kavo_bool kavoVideoGetAutoRepeat(kavo_handle item);
void kavoVideoSetAutoRepeat(kavo_handle item, kavo_bool repeat);
// The picture size the movie announces.
int32_t kavoVideoGetSourceWidth(kavo_handle item);
int32_t kavoVideoGetSourceHeight(kavo_handle item);
// Rendering into an image: a new picture is due since the last kavoVideoGetDC.
kavo_bool kavoVideoNeedPaint(kavo_handle item);
// Rendering into an image: the picture due now; it stays unchanged until this item's next
// kavoVideoGetDC or its deletion. Null before the first picture, and for an overlay.
const KavoFrame* kavoVideoGetDC(kavo_handle item);
// An overlay that is visible, placed and has a picture: fills the record and answers true; the picture
// stays unchanged until this item's next kavoVideoGetOverlay or kavoVideoGetDC, or its deletion.
kavo_bool kavoVideoGetOverlay(kavo_handle item, KavoOverlay* overlay);
// Not used on this platform: they do nothing and answer 0.
void kavoVideoSuspend(kavo_handle item);
void kavoVideoResume(kavo_handle item);
int32_t kavoVideoGetDIBInfo(kavo_handle item, void* info);
void kavoVideoReleaseDC(kavo_handle item, const KavoFrame* frame);

}  // extern "C"

// The function-pointer type of each entry point, named after it.
using KavoVersionFn = decltype(&kavoVersion);
using KavoInitFn = decltype(&kavoInit);
using KavoFinalFn = decltype(&kavoFinal);
using KavoOggmanAddFn = decltype(&kavoOggmanAdd);
using KavoOggmanDelFn = decltype(&kavoOggmanDel);
using KavoOggmanProcessEventFn = decltype(&kavoOggmanProcessEvent);
using KavoOggmanRestoreFn = decltype(&kavoOggmanRestore);
using KavoOggmanGetCountFn = decltype(&kavoOggmanGetCount);
using KavoOggmanSetUseThreadFn = decltype(&kavoOggmanSetUseThread);
using KavoOggmanUpdateFn = decltype(&kavoOggmanUpdate);
using KavoOggPlayFn = decltype(&kavoOggPlay);
using KavoOggPauseFn = decltype(&kavoOggPause);
using KavoOggIsPausedFn = decltype(&kavoOggIsPaused);
using KavoOggIsPlayingFn = decltype(&kavoOggIsPlaying);
using KavoOggIsEndFn = decltype(&kavoOggIsEnd);
using KavoOggGetLenFn = decltype(&kavoOggGetLen);
using KavoOggGetPositionFn = decltype(&kavoOggGetPosition);
using KavoOggSetPositionFn = decltype(&kavoOggSetPosition);
using KavoOggGetAutoRepeatFn = decltype(&kavoOggGetAutoRepeat);
using KavoOggSetAutoRepeatFn = decltype(&kavoOggSetAutoRepeat);
using KavoOggGetRepeatPosFn = decltype(&kavoOggGetRepeatPos);
using KavoOggSetRepeatPosFn = decltype(&kavoOggSetRepeatPos);
using KavoOggGetPanFn = decltype(&kavoOggGetPan);
using KavoOggSetPanFn = decltype(&kavoOggSetPan);
using KavoOggGetVolFn = decltype(&kavoOggGetVol);
using KavoOggSetVolFn = decltype(&kavoOggSetVol);
using KavoOggGetBuffSizeFn = decltype(&kavoOggGetBuffSize);
using KavoOggGetBuffPosFn = decltype(&kavoOggGetBuffPos);
using KavoOggGetWritePosFn = decltype(&kavoOggGetWritePos);
using KavoOggStrmanAddFn = decltype(&kavoOggStrmanAdd);
using KavoOggStrmanDelFn = decltype(&kavoOggStrmanDel);
using KavoOggStrGetSizeFn = decltype(&kavoOggStrGetSize);
using KavoOggStrReadFn = decltype(&kavoOggStrRead);
using KavoOggStrGetPosFn = decltype(&kavoOggStrGetPos);
using KavoOggStrSetPosFn = decltype(&kavoOggStrSetPos);
using KavoOggStrGetLenFn = decltype(&kavoOggStrGetLen);
using KavoOggStrGetFormatFn = decltype(&kavoOggStrGetFormat);
using KavoSndmanAddFn = decltype(&kavoSndmanAdd);
using KavoSndmanAddMemFn = decltype(&kavoSndmanAddMem);
using KavoSndmanDelFn = decltype(&kavoSndmanDel);
using KavoSoundPlayFn = decltype(&kavoSoundPlay);
using KavoSoundGetPanFn = decltype(&kavoSoundGetPan);
using KavoSoundSetPanFn = decltype(&kavoSoundSetPan);
using KavoSoundGetVolFn = decltype(&kavoSoundGetVol);
using KavoSoundSetVolFn = decltype(&kavoSoundSetVol);
using KavoScreenGetVideoModeCountFn = decltype(&kavoScreenGetVideoModeCount);
using KavoScreenGetVideoModeFn = decltype(&kavoScreenGetVideoMode);
using KavoScreenSetVideoModeFn = decltype(&kavoScreenSetVideoMode);
using KavoWmpmanAddFn = decltype(&kavoWmpmanAdd);
using KavoWmpmanDelFn = decltype(&kavoWmpmanDel);
using KavoWmpmanProcessEventFn = decltype(&kavoWmpmanProcessEvent);
using KavoWmpmanRestoreFn = decltype(&kavoWmpmanRestore);
using KavoWmpPlayFn = decltype(&kavoWmpPlay);
using KavoWmpPauseFn = decltype(&kavoWmpPause);
using KavoWmpGetLenFn = decltype(&kavoWmpGetLen);
using KavoWmpGetPositionFn = decltype(&kavoWmpGetPosition);
using KavoWmpSetPositionFn = decltype(&kavoWmpSetPosition);
using KavoWmpGetBuffPosFn = decltype(&kavoWmpGetBuffPos);
using KavoWmpGetBuffSizeFn = decltype(&kavoWmpGetBuffSize);
using KavoWmpGetWritePosFn = decltype(&kavoWmpGetWritePos);
using KavoWmpGetPanFn = decltype(&kavoWmpGetPan);
using KavoWmpSetPanFn = decltype(&kavoWmpSetPan);
using KavoWmpGetVolFn = decltype(&kavoWmpGetVol);
using KavoWmpSetVolFn = decltype(&kavoWmpSetVol);
using KavoWmpGetAutoRepeatFn = decltype(&kavoWmpGetAutoRepeat);
using KavoWmpSetAutoRepeatFn = decltype(&kavoWmpSetAutoRepeat);
using KavoWmpIsEndFn = decltype(&kavoWmpIsEnd);
using KavoWmpIsPausedFn = decltype(&kavoWmpIsPaused);
using KavoWmpIsPlayingFn = decltype(&kavoWmpIsPlaying);
using KavoVidmanAddFn = decltype(&kavoVidmanAdd);
using KavoVidmanDelFn = decltype(&kavoVidmanDel);
using KavoVidmanProcessEventFn = decltype(&kavoVidmanProcessEvent);
using KavoVidmanSuspendFn = decltype(&kavoVidmanSuspend);
using KavoVidmanResumeFn = decltype(&kavoVidmanResume);
using KavoVidmanPauseFn = decltype(&kavoVidmanPause);
using KavoVidmanRestartFn = decltype(&kavoVidmanRestart);
using KavoVidmanGetDIBFn = decltype(&kavoVidmanGetDIB);
using KavoVidmanFreeDIBFn = decltype(&kavoVidmanFreeDIB);
using KavoVideoPlayFn = decltype(&kavoVideoPlay);
using KavoVideoPauseFn = decltype(&kavoVideoPause);
using KavoVideoIsPausedFn = decltype(&kavoVideoIsPaused);
using KavoVideoIsPlayingFn = decltype(&kavoVideoIsPlaying);
using KavoVideoIsEndFn = decltype(&kavoVideoIsEnd);
using KavoVideoGetLenFn = decltype(&kavoVideoGetLen);
using KavoVideoGetPositionFn = decltype(&kavoVideoGetPosition);
using KavoVideoSetPositionFn = decltype(&kavoVideoSetPosition);
using KavoVideoSetRectFn = decltype(&kavoVideoSetRect);
using KavoVideoGetVisibleFn = decltype(&kavoVideoGetVisible);
using KavoVideoSetVisibleFn = decltype(&kavoVideoSetVisible);
using KavoVideoGetVolFn = decltype(&kavoVideoGetVol);
using KavoVideoSetVolFn = decltype(&kavoVideoSetVol);
using KavoVideoGetPanFn = decltype(&kavoVideoGetPan);
using KavoVideoSetPanFn = decltype(&kavoVideoSetPan);
using KavoVideoGetAutoRepeatFn = decltype(&kavoVideoGetAutoRepeat);
using KavoVideoSetAutoRepeatFn = decltype(&kavoVideoSetAutoRepeat);
using KavoVideoGetSourceWidthFn = decltype(&kavoVideoGetSourceWidth);
using KavoVideoGetSourceHeightFn = decltype(&kavoVideoGetSourceHeight);
using KavoVideoNeedPaintFn = decltype(&kavoVideoNeedPaint);
using KavoVideoGetDCFn = decltype(&kavoVideoGetDC);
using KavoVideoGetOverlayFn = decltype(&kavoVideoGetOverlay);
using KavoVideoSuspendFn = decltype(&kavoVideoSuspend);
using KavoVideoResumeFn = decltype(&kavoVideoResume);
using KavoVideoGetDIBInfoFn = decltype(&kavoVideoGetDIBInfo);
using KavoVideoReleaseDCFn = decltype(&kavoVideoReleaseDC);
