#pragma once
// The rows of the vocabulary tables, each written once. vocabulary.h makes the enums and counts of them
// and vocabulary_tables.cpp the identifier and caption arrays, so a row added here reaches both.
// Columns may be appended to a row: every expansion takes its leading columns and ignores the rest.
// Captions are UTF-8 here and are handed out as CP932.
// Kept out of clang-format so that a new row or column changes one line only.
// clang-format off

// Script commands; the code selects the command class: X(identifier, caption). Captions left
// empty are not known.
#define KAVO_COMMAND_ROWS(X) \
    X(If, "IF") \
    X(Elseif, "") \
    X(Else, "") \
    X(Label, "ラベル") \
    X(Jump, "") \
    X(Call, "コール") \
    X(Exit, "") \
    X(Wait, "") \
    X(BoxNew, "") \
    X(ImgNew, "") \
    X(MesNew, "") \
    X(Timer, "") \
    X(Movie, "") \
    X(Flip, "") \
    X(Calc, "計算") \
    X(VarNew, "") \
    X(VarDel, "") \
    X(GetProp, "") \
    X(SetProp, "") \
    X(ObjDel, "") \
    X(TextIns, "") \
    X(MovieStop, "") \
    X(ClrHist, "") \
    X(Cinema, "") \
    X(Caption, "") \
    X(Menu, "") \
    X(MenuClose, "") \
    X(Comment, "") \
    X(TextClr, "") \
    X(CallHist, "") \
    X(Button, "") \
    X(While, "ループ") \
    X(WhileInit, "") \
    X(WhileLoop, "") \
    X(Break, "") \
    X(Continue, "") \
    X(ParticleNew, "") \
    X(FireNew, "") \
    X(GameSave, "") \
    X(GameLoad, "") \
    X(PCReset, "") \
    X(Reset, "") \
    X(Sound, "") \
    X(EditNew, "") \
    X(MemoNew, "") \
    X(Terminate, "終了") \
    X(DoEvent, "") \
    X(ClrRead, "") \
    X(MapImgNew, "") \
    X(WaveNew, "") \
    X(TileNew, "") \
    X(SliderNew, "") \
    X(ScrollbarNew, "") \
    X(GaugeNew, "") \
    X(CGCaption, "") \
    X(MediaPlay, "") \
    X(PrevMenuNew, "") \
    X(PropMotion, "") \
    X(FormatHist, "") \
    X(SaveCabinet, "キャビネット保存") \
    X(LoadCabinet, "キャビネット復帰")

// Component kinds, the values of PR_COMPOTYPE: X(identifier, caption).
#define KAVO_COMPONENT_KIND_ROWS(X) \
    X(LT_NONE, "なし") \
    X(LT_AUDIO, "オーディオ") \
    X(LT_BOX, "矩形サーフェス") \
    X(LT_BUTTON, "ボタン") \
    X(LT_CINEMA, "シネマサーフェス") \
    X(LT_EDIT, "エディット") \
    X(LT_FIRE, "炎サーフェス") \
    X(LT_HTTP, "HTTP") \
    X(LT_IMAGES, "画像サーフェス") \
    X(LT_LABEL, "キャプション") \
    X(LT_MAP, "マップ") \
    X(LT_MEMO, "メモ") \
    X(LT_MENU, "メニュー") \
    X(LT_MES, "メッセージボックス") \
    X(LT_PARTICLE, "パーティクルサーフェス") \
    X(LT_TIMER, "タイマー") \
    X(LT_VIDEO, "ムービー") \
    X(LT_SOUND, "サウンド") \
    X(LT_MAPIMG, "選択画像") \
    X(LT_WAVE, "ウェーブサーフェス") \
    X(LT_TILE, "タイルサーフェス") \
    X(LT_SLIDER, "スライダー") \
    X(LT_SCROLLBAR, "スクロールバー") \
    X(LT_GAUGE, "ゲージ") \
    X(LT_CGLABEL, "画像キャプション") \
    X(LT_PREVMENU, "プレビューメニュー") \
    X(LT_PROPMOTION, "プロパティモーション") \
    X(LT_CABINET, "キャビネット")

// Component property ids: X(identifier, caption, value type of a read, accessor word, value form,
// base default, access, accessor index). Captions left empty are not known. The last five columns
// make the component accessors (components/property_table.h): the word names the getter and setter
// (Get<word>, Set<word>); the form is INT, FLAG, ENUM (one byte), STR, HANDLER (a label text), STYLE
// (font-style set), REAL or REF (a component); the default is what the base getter answers; access is
// RW (getter and setter), RO (getter only), IDX (a getter and setter shared by several ids, called with
// the accessor index) or HAND (served by hand).
#define KAVO_PROPERTY_ROWS(X) \
    X(PR_NAME, "名前", PT_STR, Name, STR, {}, HAND, 0) \
    X(PR_PARENT, "", PT_STR, Parent, REF, {}, HAND, 0) \
    X(PR_SOURCE, "", PT_STR, Source, STR, {}, RW, 0) \
    X(PR_LEFT, "X座標", PT_INT, Left, INT, 0, RW, 0) \
    X(PR_TOP, "", PT_INT, Top, INT, 0, RW, 0) \
    X(PR_WIDTH, "", PT_INT, Width, INT, 0, RW, 0) \
    X(PR_HEIGHT, "", PT_INT, Height, INT, 0, RW, 0) \
    X(PR_ZOOMX, "", PT_INT, ZoomX, INT, 256, RW, 0) \
    X(PR_COLOR, "", PT_INT, Color, INT, 0xFFFFFF, RW, 0) \
    X(PR_BORDERWIDTH, "", PT_INT, BorderWidth, INT, 0, RW, 0) \
    X(PR_BORDERCOLOR, "", PT_INT, BorderColor, INT, -1, RW, 0) \
    X(PR_ALPHA, "アルファ", PT_INT, Alpha, INT, 255, RW, 0) \
    X(PR_PRIORITY, "", PT_INT, Priority, INT, 0, HAND, 0) \
    X(PR_OFFSETX, "", PT_INT, OffsetX, INT, 0, RW, 0) \
    X(PR_OFFSETY, "", PT_INT, OffsetY, INT, 0, RW, 0) \
    X(PR_FONTNAME, "", PT_STR, FontName, STR, {}, RW, 0) \
    X(PR_FONTHEIGHT, "", PT_INT, FontHeight, INT, 0, RW, 0) \
    X(PR_FONTSTYLE, "", PT_INT, FontStyle, STYLE, {}, RW, 0) \
    X(PR_LINESPACE, "", PT_INT, LineSpace, INT, 0, RW, 0) \
    X(PR_FONTCOLOR, "", PT_INT, FontColor, INT, 0, RW, 0) \
    X(PR_FONTLINKCOLOR, "", PT_INT, FontLinkColor, INT, 0, RW, 0) \
    X(PR_FONTBORDERCOLOR, "", PT_INT, FontBorderColor, INT, 0, RW, 0) \
    X(PR_FONTHOVERCOLOR, "", PT_INT, FontHoverColor, INT, 0, RW, 0) \
    X(PR_FONTHOVERSTYLE, "", PT_INT, FontHoverStyle, STYLE, {}, RW, 0) \
    X(PR_HOVERCOLOR, "", PT_INT, HoverColor, INT, -1, RW, 0) \
    X(PR_ANTIALIAS, "", PT_BOOL, Antialias, FLAG, false, RW, 0) \
    X(PR_DELAY, "", PT_INT, Delay, INT, 0, RW, 0) \
    X(PR_PAUSED, "", PT_BOOL, Paused, FLAG, false, RW, 0) \
    X(PR_VOLUME, "", PT_INT, Volume, INT, 0, RW, 0) \
    X(PR_REPEAT, "", PT_BOOL, Repeat, FLAG, false, RW, 0) \
    X(PR_BALANCE, "", PT_INT, Balance, INT, 0, RW, 0) \
    X(PR_ANGLE, "", PT_INT, Angle, INT, 0, RW, 0) \
    X(PR_ONPLAYING, "", PT_STR, OnPlaying, HANDLER, {}, RW, 0) \
    X(PR_ONNOTIFY, "", PT_STR, OnNotify, HANDLER, {}, RW, 0) \
    X(PR_ONMOUSEMOVE, "", PT_STR, OnMouseMove, HANDLER, {}, RW, 0) \
    X(PR_ONMOUSEOUT, "", PT_STR, OnMouseOut, HANDLER, {}, RW, 0) \
    X(PR_ONLBTNDOWN, "", PT_STR, OnLBtnDown, HANDLER, {}, RW, 0) \
    X(PR_ONLBTNUP, "", PT_STR, OnLBtnUp, HANDLER, {}, RW, 0) \
    X(PR_ONRBTNDOWN, "", PT_STR, OnRBtnDown, HANDLER, {}, RW, 0) \
    X(PR_ONRBTNUP, "", PT_STR, OnRBtnUp, HANDLER, {}, RW, 0) \
    X(PR_ONWHEELDOWN, "", PT_STR, OnWheelDown, HANDLER, {}, RW, 0) \
    X(PR_ONWHEELUP, "", PT_STR, OnWheelUp, HANDLER, {}, RW, 0) \
    X(PR_BRIGHTNESS, "", PT_INT, Brightness, INT, 255, RW, 0) \
    X(PR_ONPLAYEND, "", PT_STR, OnPlayEnd, HANDLER, {}, RW, 0) \
    X(PR_INDEX, "", PT_INT, Index, INT, -1, RW, 0) \
    X(PR_COUNT, "", PT_INT, Count, INT, 0, RW, 0) \
    X(PR_ONLINK, "", PT_STR, OnLink, HANDLER, {}, RW, 0) \
    X(PR_VISIBLE, "", PT_BOOL, Visible, FLAG, false, RW, 0) \
    X(PR_COLCOUNT, "", PT_INT, ColCount, INT, 0, RW, 0) \
    X(PR_ROWCOUNT, "", PT_INT, RowCount, INT, 0, RW, 0) \
    X(PR_TEXT, "", PT_STR, Text, STR, {}, RW, 0) \
    X(PR_MARGINX, "", PT_INT, MarginX, INT, 0, RW, 0) \
    X(PR_MARGINY, "", PT_INT, MarginY, INT, 0, RW, 0) \
    X(PR_HALIGN, "", PT_INT, HAlign, ENUM, 0, RW, 0) \
    X(PR_BORDERSOURCETL, "", PT_STR, BorderSource, STR, {}, IDX, 0) \
    X(PR_BORDERSOURCETC, "", PT_STR, BorderSource, STR, {}, IDX, 1) \
    X(PR_BORDERSOURCETR, "", PT_STR, BorderSource, STR, {}, IDX, 2) \
    X(PR_BORDERSOURCECL, "", PT_STR, BorderSource, STR, {}, IDX, 3) \
    X(PR_BORDERSOURCECC, "", PT_STR, BorderSource, STR, {}, IDX, 4) \
    X(PR_BORDERSOURCECR, "", PT_STR, BorderSource, STR, {}, IDX, 5) \
    X(PR_BORDERSOURCEBL, "", PT_STR, BorderSource, STR, {}, IDX, 6) \
    X(PR_BORDERSOURCEBC, "", PT_STR, BorderSource, STR, {}, IDX, 7) \
    X(PR_BORDERSOURCEBR, "", PT_STR, BorderSource, STR, {}, IDX, 8) \
    X(PR_BORDERHALIGNT, "", PT_INT, BorderHAlign, ENUM, 0, IDX, 1) \
    X(PR_BORDERHALIGNC, "", PT_INT, BorderHAlign, ENUM, 0, IDX, 4) \
    X(PR_BORDERHALIGNB, "", PT_INT, BorderHAlign, ENUM, 0, IDX, 7) \
    X(PR_BORDERVALIGNL, "", PT_INT, BorderVAlign, ENUM, 0, IDX, 3) \
    X(PR_BORDERVALIGNC, "", PT_INT, BorderVAlign, ENUM, 0, IDX, 4) \
    X(PR_BORDERVALIGNR, "", PT_INT, BorderVAlign, ENUM, 0, IDX, 5) \
    X(PR_SCROLLSOURCE, "", PT_STR, ScrollSource, STR, {}, RW, 0) \
    X(PR_CHECKSOURCE, "", PT_STR, CheckSource, STR, {}, RW, 0) \
    X(PR_AUTOSCRAP, "", PT_BOOL, AutoScrap, FLAG, false, RW, 0) \
    X(PR_ONSELECT, "", PT_STR, OnSelect, HANDLER, {}, RW, 0) \
    X(PR_RCLICKSCRAP, "", PT_BOOL, RClickScrap, FLAG, false, RW, 0) \
    X(PR_ONOPENING, "", PT_STR, OnOpening, HANDLER, {}, RW, 0) \
    X(PR_ONOPENED, "", PT_STR, OnOpened, HANDLER, {}, RW, 0) \
    X(PR_ONCLOSING, "", PT_STR, OnClosing, HANDLER, {}, RW, 0) \
    X(PR_ONCLOSED, "", PT_STR, OnClosed, HANDLER, {}, RW, 0) \
    X(PR_CARETX, "", PT_INT, CaretPos, INT, 0, HAND, 0) \
    X(PR_CARETY, "", PT_INT, CaretPos, INT, 0, HAND, 0) \
    X(PR_IGNOREMOUSE, "", PT_INT, IgnoreMouse, ENUM, 0, RW, 0) \
    X(PR_TEXTPAUSED, "", PT_BOOL, TextPaused, FLAG, false, RW, 0) \
    X(PR_TEXTDELAY, "", PT_INT, TextDelay, INT, 256, RW, 0) \
    X(PR_HOVERSOURCE, "", PT_STR, HoverSource, STR, {}, RW, 0) \
    X(PR_PRESSEDSOURCE, "", PT_STR, PressedSource, STR, {}, RW, 0) \
    X(PR_GROUPINDEX, "", PT_INT, GroupIndex, INT, 0, RW, 0) \
    X(PR_ALLOWALLUP, "", PT_BOOL, AllowAllUp, FLAG, false, RW, 0) \
    X(PR_SELECTED, "", PT_BOOL, Selected, FLAG, false, RW, 0) \
    X(PR_CAPTUREMASK, "", PT_BOOL, CaptureMask, FLAG, false, RW, 0) \
    X(PR_POWER, "", PT_INT, Power, INT, 0, RW, 0) \
    X(PR_ORIGWIDTH, "", PT_INT, OrigWidth, INT, GetWidth(), RW, 0) \
    X(PR_ORIGHEIGHT, "", PT_INT, OrigHeight, INT, GetHeight(), RW, 0) \
    X(PR_APPEARX, "", PT_INT, AppearX, INT, 0, HAND, 0) \
    X(PR_APPEARY, "", PT_INT, AppearY, INT, 0, HAND, 0) \
    X(PR_PARTMOTION, "", PT_INT, PartMotion, ENUM, 1, RW, 0) \
    X(PR_PARAM1, "", PT_FLOAT, Param, REAL, 0, IDX, 0) \
    X(PR_PARAM2, "", PT_FLOAT, Param, REAL, 0, IDX, 1) \
    X(PR_TOPINDEX, "", PT_INT, TopIndex, INT, 0, RW, 0) \
    X(PR_READONLY, "", PT_BOOL, ReadOnly, FLAG, false, RW, 0) \
    X(PR_CURSOR, "", PT_STR, Cursor, STR, {}, RW, 0) \
    X(PR_POSZOOMED, "", PT_BOOL, PosZoomed, FLAG, false, RW, 0) \
    X(PR_ONPLAYSTART, "", PT_STR, OnPlayStart, HANDLER, {}, RW, 0) \
    X(PR_PARAM3, "", PT_FLOAT, Param, REAL, 0, IDX, 2) \
    X(PR_ONMOUSEIN, "", PT_STR, OnMouseIn, HANDLER, {}, RW, 0) \
    X(PR_ONMAPIN, "", PT_STR, OnMapIn, HANDLER, {}, RW, 0) \
    X(PR_ONMAPOUT, "", PT_STR, OnMapOut, HANDLER, {}, RW, 0) \
    X(PR_MAPSOURCE, "", PT_STR, MapSource, STR, {}, RW, 0) \
    X(PR_AMP, "", PT_INT, Amp, INT, 0, RW, 0) \
    X(PR_WAVELEN, "", PT_INT, WaveLen, INT, 0, RW, 0) \
    X(PR_SCROLLX, "", PT_INT, ScrollX, INT, 0, RW, 0) \
    X(PR_SCROLLY, "", PT_INT, ScrollY, INT, 0, RW, 0) \
    X(PR_FLIPH, "", PT_BOOL, FlipH, FLAG, false, RW, 0) \
    X(PR_FLIPV, "", PT_BOOL, FlipV, FLAG, false, RW, 0) \
    X(PR_ONIDLE, "", PT_STR, OnIdle, HANDLER, {}, RW, 0) \
    X(PR_DISTANCEX, "", PT_INT, DistanceX, INT, 0, RW, 0) \
    X(PR_DISTANCEY, "", PT_INT, DistanceY, INT, 0, RW, 0) \
    X(PR_CLIPLEFT, "", PT_INT, ClipLeft, INT, 0, RW, 0) \
    X(PR_CLIPTOP, "", PT_INT, ClipTop, INT, 0, RW, 0) \
    X(PR_CLIPWIDTH, "", PT_INT, ClipWidth, INT, 0, RW, 0) \
    X(PR_CLIPHEIGHT, "", PT_INT, ClipHeight, INT, 0, RW, 0) \
    X(PR_DURATION, "", PT_INT, Duration, INT, 0, RW, 0) \
    X(PR_THUMBSOURCE, "", PT_STR, ThumbSource, STR, {}, RW, 0) \
    X(PR_BUTTONSOURCE, "", PT_STR, ButtonSource, STR, {}, RW, 0) \
    X(PR_MIN, "", PT_INT, Min, INT, 0, RW, 0) \
    X(PR_MAX, "", PT_INT, Max, INT, 0, RW, 0) \
    X(PR_VALUE, "", PT_INT, Value, INT, 0, RW, 0) \
    X(PR_ORIENTATION, "", PT_INT, Orientation, ENUM, 0, RW, 0) \
    X(PR_SMALLCHANGE, "", PT_INT, SmallChange, INT, 1, RW, 0) \
    X(PR_LARGECHANGE, "", PT_INT, LargeChange, INT, 1, RW, 0) \
    X(PR_MAPTEXT, "", PT_STR, MapText, STR, {}, RW, 0) \
    X(PR_GLYPHWIDTH, "", PT_INT, GlyphWidth, INT, 0, RW, 0) \
    X(PR_GLYPHHEIGHT, "", PT_INT, GlyphHeight, INT, 0, RW, 0) \
    X(PR_ZOOMY, "", PT_INT, ZoomY, INT, 256, RW, 0) \
    X(PR_CLICKEDSOURCE, "", PT_STR, ClickedSource, STR, {}, RW, 0) \
    X(PR_ANIPAUSED, "", PT_BOOL, AniPaused, FLAG, false, RW, 0) \
    X(PR_ONHOLD, "", PT_STR, OnHold, HANDLER, {}, RW, 0) \
    X(PR_ONRELEASE, "", PT_STR, OnRelease, HANDLER, {}, RW, 0) \
    X(PR_REVERSE, "", PT_BOOL, Reverse, FLAG, false, RW, 0) \
    X(PR_PLAYING, "", PT_BOOL, Playing, FLAG, false, RO, 0) \
    X(PR_REWINDONLOAD, "", PT_BOOL, RewindOnLoad, FLAG, true, RW, 0) \
    X(PR_COMPOTYPE, "コンポーネントの種類", PT_INT, CompoType, ENUM, 0, RO, 0) \
    X(PR_FONTSHADOWCOLOR, "", PT_INT, FontShadowColor, INT, 0, RW, 0) \
    X(PR_FONTBORDER, "", PT_INT, FontBorder, INT, 0, RW, 0) \
    X(PR_FONTSHADOW, "", PT_INT, FontShadow, INT, 0, RW, 0) \
    X(PR_ONKEYDOWN, "", PT_STR, OnKeyDown, HANDLER, {}, RW, 0) \
    X(PR_ONKEYUP, "", PT_STR, OnKeyUp, HANDLER, {}, RW, 0) \
    X(PR_ONKEYREPEAT, "", PT_STR, OnKeyRepeat, HANDLER, {}, RW, 0) \
    X(PR_HANDLEKEY, "", PT_INT, HandleKey, FLAG, false, RW, 0) \
    X(PR_ONFOCUSIN, "", PT_STR, OnFocusIn, HANDLER, {}, RW, 0) \
    X(PR_ONFOCUSOUT, "", PT_STR, OnFocusOut, HANDLER, {}, RW, 0) \
    X(PR_OVERLAY, "", PT_BOOL, Overlay, FLAG, true, RW, 0) \
    X(PR_TAG, "", PT_STR, Tag, STR, {}, HAND, 0) \
    X(PR_CAPTURELINK, "", PT_BOOL, CaptureLink, FLAG, false, RW, 0) \
    X(PR_FONTHOVERBORDER, "", PT_INT, FontHoverBorder, INT, 0, RW, 0) \
    X(PR_FONTHOVERBORDERCOLOR, "", PT_INT, FontHoverBorderColor, INT, 0, RW, 0) \
    X(PR_FONTHOVERSHADOW, "", PT_INT, FontHoverShadow, INT, 0, RW, 0) \
    X(PR_FONTHOVERSHADOWCOLOR, "", PT_INT, FontHoverShadowColor, INT, 0, RW, 0) \
    X(PR_BARSIZE, "", PT_INT, BarSize, INT, 0, RW, 0) \
    X(PR_MUTEONLOAD, "", PT_BOOL, MuteOnLoad, FLAG, false, RW, 0) \
    X(PR_PLUSX, "", PT_INT, PlusX, INT, 0, RW, 0) \
    X(PR_PLUSY, "", PT_INT, PlusY, INT, 0, RW, 0) \
    X(PR_CARETHEIGHT, "", PT_INT, CaretHeight, INT, 0, RO, 0) \
    X(PR_REPEATPOS, "", PT_INT, RepeatPos, INT, 0, RW, 0)

// Transition types; the code is the transition factory's type: X(identifier, caption).
#define KAVO_WIPE_ROWS(X) \
    X(WP_NONE, "なし") \
    X(WP_FADE, "フェード") \
    X(WP_BLINDH, "ブラインド横") \
    X(WP_BLINDV, "ブラインド縦") \
    X(WP_CURTAINH, "カーテン横") \
    X(WP_CURTAINV, "カーテン縦") \
    X(WP_SCROLLH, "スクロール横") \
    X(WP_SCROLLV, "スクロール縦") \
    X(WP_GRID, "格子") \
    X(WP_GRIDH, "格子(横)") \
    X(WP_GRIDV, "格子(縦)") \
    X(WP_DITHER, "ディザ") \
    X(WP_WHITE, "ホワイト") \
    X(WP_BLACK, "ブラック") \
    X(WP_FLASH, "フラッシュ") \
    X(WP_MOSAIC, "モザイク") \
    X(WP_SUDAREH, "すだれ横") \
    X(WP_SUDAREV, "すだれ縦") \
    X(WP_SPOT, "スポットライト") \
    X(WP_MASKFADE, "マスクフェード") \
    X(WP_MASKWHITE, "マスクホワイト") \
    X(WP_MASKBLACK, "マスクブラック") \
    X(WP_SMALL, "表画面縮小") \
    X(WP_BIG, "裏画面拡大") \
    X(WP_RIPPLE, "波紋") \
    X(WP_BLURWHITE, "白ぼかし") \
    X(WP_BLURBLACK, "黒ぼかし") \
    X(WP_TWISTH, "ひねり横") \
    X(WP_TWISTV, "ひねり縦") \
    X(WP_CRACK, "チップ落下") \
    X(WP_ZOOMIN, "ズームイン") \
    X(WP_CLOCKHAND, "時計の針") \
    X(WP_RUBBERH, "ゴム(横)") \
    X(WP_RUBBERV, "ゴム(縦)") \
    X(WP_FAN, "扇") \
    X(WP_WFAN, "扇(両側)") \
    X(WP_CIRCLE, "円") \
    X(WP_BLOCKCOIL, "ブロック(とぐろ)") \
    X(WP_BLOCKRANDOM, "ブロック(ランダム)")

// Operator codes of compiled expressions: X(identifier).
#define KAVO_OPERATOR_ROWS(X) \
    X(ocNone) \
    X(ocTo) \
    X(ocPlus) \
    X(ocMinus) \
    X(ocMul) \
    X(ocDiv) \
    X(ocMod) \
    X(ocOr) \
    X(ocAnd) \
    X(ocXor) \
    X(ocDimTo) \
    X(ocFunc) \
    X(ocEqual) \
    X(ocBig) \
    X(ocSmall) \
    X(ocEBig) \
    X(ocESmall) \
    X(ocShiftL) \
    X(ocShiftR) \
    X(ocComboStr) \
    X(ocNEqual)

// System variables, the first entries of the variable store: X(enumerator, name).
#define KAVO_SYSTEM_VARIABLE_ROWS(X) \
    X(SV_Result, "@Result") \
    X(SV_LClick, "@LClick") \
    X(SV_RClick, "@RClick") \
    X(SV_LPush, "@LPush") \
    X(SV_RPush, "@RPush") \
    X(SV_MouseX, "@MouseX") \
    X(SV_MouseY, "@MouseY") \
    X(SV_TextDelay, "@TextDelay") \
    X(SV_HistoryCount, "@HistoryCount") \
    X(SV_ParamCount, "@ParamCount") \
    X(SV_ParamStr, "@ParamStr") \
    X(SV_Sender, "@Sender") \
    X(SV_ScrWidth, "@ScrWidth") \
    X(SV_ScrHeight, "@ScrHeight") \
    X(SV_TickCount, "@TickCount") \
    X(SV_PCTickCount, "@PCTickCount") \
    X(SV_UpdateCount, "@UpdateCount") \
    X(SV_Year, "@Year") \
    X(SV_Month, "@Month") \
    X(SV_Day, "@Day") \
    X(SV_Week, "@Week") \
    X(SV_Hour, "@Hour") \
    X(SV_Min, "@Min") \
    X(SV_Sec, "@Sec") \
    X(SV_Fonts, "@Fonts") \
    X(SV_FixedFonts, "@FixedFonts") \
    X(SV_FullScr, "@FullScr") \
    X(SV_Cursor, "@Cursor") \
    X(SV_SelStr, "@SelStr") \
    X(SV_SelIndex, "@SelIndex") \
    X(SV_Pi, "@Pi") \
    X(SV_CGDither, "@CGDither") \
    X(SV_1Hour, "@1Hour") \
    X(SV_1Min, "@1Min") \
    X(SV_1Sec, "@1Sec") \
    X(SV_KeyPush, "@KeyPush") \
    X(SV_KeyClick, "@KeyClick") \
    X(SV_DisplayModeCount, "@DisplayModeCount") \
    X(SV_DisplayModeIndex, "@DisplayModeIndex") \
    X(SV_Title, "@Title") \
    X(SV_SoundON, "@SoundON") \
    X(SV_ActiveCompo, "@ActiveCompo") \
    X(SV_KeyRepeat, "@KeyRepeat") \
    X(SV_HistoryMaxCount, "@HistoryMaxCount") \
    X(SV_Temp, "@Temp") \
    X(SV_MidiPort, "@MidiPort") \
    X(SV_MidiPorts, "@MidiPorts") \
    X(SV_WheelDown, "@WheelDown") \
    X(SV_WheelUp, "@WheelUp") \
    X(SV_IsDebug, "@IsDebug")

// System functions by index: X(identifier, fewest arguments, most arguments (-1: no limit), result
// value type).
#define KAVO_SYSTEM_FUNCTION_ROWS(X) \
    X(IntToStr, 1, 2, PT_STR) \
    X(IntToHex, 2, 2, PT_STR) \
    X(GetProp, 2, 2, PT_STR) \
    X(SetProp, 3, 3, PT_STR) \
    X(GetArraySize, 1, 2, PT_INT) \
    X(Length, 1, 1, PT_INT) \
    X(JLength, 1, 1, PT_INT) \
    X(Copy, 2, 3, PT_STR) \
    X(JCopy, 2, 3, PT_STR) \
    X(Delete, 2, 3, PT_STR) \
    X(JDelete, 2, 3, PT_STR) \
    X(Insert, 3, 3, PT_STR) \
    X(JInsert, 3, 3, PT_STR) \
    X(CompareStr, 2, 2, PT_INT) \
    X(CompareText, 2, 2, PT_INT) \
    X(Pos, 2, 2, PT_INT) \
    X(JPos, 2, 2, PT_INT) \
    X(Trim, 1, 1, PT_STR) \
    X(JTrim, 1, 1, PT_STR) \
    X(Exists, 1, 1, PT_BOOL) \
    X(Not, 1, 1, PT_BOOL) \
    X(SetArray, 2, -1, PT_INT) \
    X(FillMem, 2, 2, PT_INT) \
    X(CopyMem, 2, 2, PT_INT) \
    X(GetCheck, 2, 2, PT_BOOL) \
    X(SetCheck, 3, 3, PT_INT) \
    X(Random, 1, 1, PT_INT) \
    X(GetSaveCaption, 1, 1, PT_STR) \
    X(ArrayToString, 1, 2, PT_STR) \
    X(StringToArray, 2, 3, PT_INT) \
    X(IndexOfStr, 2, 4, PT_INT) \
    X(SortStr, 1, 1, PT_INT) \
    X(ListCompo, 1, 3, PT_INT) \
    X(ToClientX, 2, 2, PT_INT) \
    X(ToClientY, 2, 2, PT_INT) \
    X(ToScreenX, 2, 2, PT_INT) \
    X(ToScreenY, 2, 2, PT_INT) \
    X(Int, 1, 1, PT_INT) \
    X(Float, 1, 1, PT_FLOAT) \
    X(Sin, 1, 1, PT_FLOAT) \
    X(Cos, 1, 1, PT_FLOAT) \
    X(Tan, 1, 1, PT_FLOAT) \
    X(ArcSin, 1, 1, PT_FLOAT) \
    X(ArcCos, 1, 1, PT_FLOAT) \
    X(ArcTan, 1, 1, PT_FLOAT) \
    X(ArcTan2, 2, 2, PT_FLOAT) \
    X(Hypot, 2, 2, PT_FLOAT) \
    X(IndexOfMenu, 2, 2, PT_INT) \
    X(Abs, 1, 1, PT_INT) \
    X(Fabs, 1, 1, PT_FLOAT) \
    X(VarExists, 1, 1, PT_BOOL) \
    X(EncodeDate, 3, 3, PT_FLOAT) \
    X(EncodeTime, 3, 3, PT_FLOAT) \
    X(DecodeDate, 4, 4, PT_INT) \
    X(DecodeTime, 4, 4, PT_INT) \
    X(GetYear, 1, 1, PT_INT) \
    X(GetMonth, 1, 1, PT_INT) \
    X(GetDay, 1, 1, PT_INT) \
    X(GetHour, 1, 1, PT_INT) \
    X(GetMin, 1, 1, PT_INT) \
    X(GetSec, 1, 1, PT_INT) \
    X(GetWeek, 1, 1, PT_INT) \
    X(GetWeekStr, 1, 1, PT_STR) \
    X(GetWeekJStr, 1, 1, PT_STR) \
    X(FixStr, 1, 1, PT_STR) \
    X(GetDisplayMode, 5, 5, PT_BOOL) \
    X(AddArray, 2, 2, PT_INT) \
    X(InsertArray, 3, 3, PT_INT) \
    X(DeleteArray, 3, 3, PT_INT) \
    X(InPrimary, 1, 1, PT_BOOL) \
    X(CopyArray, 2, 2, PT_BOOL) \
    X(FileExists, 1, 1, PT_BOOL) \
    X(LoadTextFile, 2, 2, PT_BOOL) \
    X(LowerCase, 1, 1, PT_STR) \
    X(UpperCase, 1, 1, PT_STR) \
    X(ExtractFilePath, 1, 1, PT_STR) \
    X(ExtractFileName, 1, 1, PT_STR) \
    X(ExtractFileExt, 1, 1, PT_STR) \
    X(IsPathDelimiter, 2, 2, PT_BOOL) \
    X(AddBackSlash, 1, 1, PT_STR) \
    X(ChangeFileExt, 2, 2, PT_STR) \
    X(IsDelimiter, 3, 3, PT_BOOL) \
    X(StringOfChar, 2, 2, PT_STR) \
    X(StringReplace, 3, 5, PT_STR) \
    X(AssignTemp, 1, 1, PT_BOOL) \
    X(HanToZen, 1, 1, PT_STR) \
    X(ZenToHan, 1, 1, PT_STR) \
    X(DBCreateTable, 2, 2, PT_BOOL) \
    X(DBSetActive, 1, 1, PT_BOOL) \
    X(DBAddField, 2, 3, PT_BOOL) \
    X(DBSetRecNo, 1, 1, PT_BOOL) \
    X(DBInsert, 0, -1, PT_BOOL) \
    X(DBDelete, 0, 0, PT_BOOL) \
    X(DBGetInt, 1, 1, PT_INT) \
    X(DBSetInt, 2, 2, PT_BOOL) \
    X(DBGetFloat, 1, 1, PT_FLOAT) \
    X(DBSetFloat, 2, 2, PT_BOOL) \
    X(DBGetBool, 1, 1, PT_BOOL) \
    X(DBSetBool, 2, 2, PT_BOOL) \
    X(DBGetStr, 1, 1, PT_STR) \
    X(DBSetStr, 2, 2, PT_BOOL) \
    X(DBRecordCount, 0, 1, PT_INT) \
    X(DBFindFirst, 0, 0, PT_BOOL) \
    X(DBFindLast, 0, 0, PT_BOOL) \
    X(DBFindNext, 0, 0, PT_BOOL) \
    X(DBFindPrior, 0, 0, PT_BOOL) \
    X(DBLocate, 2, 4, PT_BOOL) \
    X(DBLoadTsvFile, 1, 1, PT_BOOL) \
    X(DBDirectGetInt, 7, 7, PT_INT) \
    X(DBDirectSetInt, 7, 7, PT_BOOL) \
    X(DBDirectGetFloat, 7, 7, PT_FLOAT) \
    X(DBDirectSetFloat, 7, 7, PT_BOOL) \
    X(DBDirectGetBool, 7, 7, PT_BOOL) \
    X(DBDirectSetBool, 7, 7, PT_BOOL) \
    X(DBDirectGetStr, 7, 7, PT_STR) \
    X(DBDirectSetStr, 7, 7, PT_BOOL) \
    X(DBCopyTable, 1, 5, PT_BOOL) \
    X(DBDeleteTable, 0, 1, PT_BOOL) \
    X(DBInsertTable, 1, 5, PT_BOOL) \
    X(DBCopy, 1, 1, PT_BOOL) \
    X(DBClearTable, 0, 0, PT_BOOL) \
    X(DBSort, 2, 2, PT_BOOL) \
    X(DBGetActive, 0, 0, PT_STR) \
    X(DBGetRecNo, 0, 1, PT_INT) \
    X(DBClearRecord, 0, 1, PT_BOOL) \
    X(SetWallPaper, 2, 2, PT_BOOL) \
    X(Min, 2, 2, PT_INT) \
    X(Max, 2, 2, PT_INT) \
    X(Fmin, 2, 2, PT_FLOAT) \
    X(Fmax, 2, 2, PT_FLOAT) \
    X(GetVarType, 1, 1, PT_INT) \
    X(GetEnabled, 2, 2, PT_BOOL) \
    X(SetEnabled, 3, 3, PT_INT) \
    X(AddDelimiter, 2, 2, PT_STR) \
    X(ListSaveCaption, 0, 2, PT_INT) \
    X(OpenUrl, 1, 1, PT_BOOL) \
    X(Calc, 1, 1, PT_STR) \
    X(SaveScreen, 1, 5, PT_BOOL) \
    X(StrToIntDef, 2, 2, PT_INT) \
    X(StrToFloatDef, 2, 2, PT_FLOAT) \
    X(GetVisible, 2, 2, PT_BOOL) \
    X(SetVisible, 3, 3, PT_BOOL) \
    X(GetHistoryCount, 1, 1, PT_INT) \
    X(GetHistoryMaxCount, 1, 1, PT_INT) \
    X(SetHistoryMaxCount, 2, 2, PT_BOOL) \
    X(GetGroupIndex, 2, 2, PT_INT) \
    X(GetSelected, 2, 2, PT_BOOL) \
    X(SetSelected, 3, 3, PT_BOOL) \
    X(SelectOpenFile, 1, 2, PT_BOOL) \
    X(SelectSaveFile, 1, 2, PT_BOOL) \
    X(SelectDirectory, 1, 1, PT_BOOL) \
    X(ExtractFile, 1, 3, PT_BOOL) \
    X(Chr, 1, 1, PT_STR) \
    X(Ord, 1, 1, PT_INT)

// Value types of script values: X(identifier, caption).
#define KAVO_VALUE_TYPE_ROWS(X) \
    X(PT_NONE, "") \
    X(PT_INT, "整数") \
    X(PT_FLOAT, "実数") \
    X(PT_BOOL, "フラグ") \
    X(PT_STR, "文字列")

// Font styles; the code is the bit number in PR_FONTSTYLE: X(identifier, caption).
#define KAVO_FONT_STYLE_ROWS(X) \
    X(FS_BOLD, "太字") \
    X(FS_ITALIC, "斜体") \
    X(FS_UNDERLINE, "下線") \
    X(FS_STRIKEOUT, "抹消線")

// Flip placement: X(identifier, caption).
#define KAVO_FLIP_PLACEMENT_ROWS(X) \
    X(FL_OUT, "指定サーフェスを裏に") \
    X(FL_STAY, "指定サーフェスを表に")

// Horizontal alignment: X(identifier, caption).
#define KAVO_HORIZONTAL_ALIGN_ROWS(X) \
    X(HA_LEFT, "左寄せ") \
    X(HA_CENTER, "中央寄せ") \
    X(HA_RIGHT, "右寄せ")

// Vertical alignment: X(identifier, caption).
#define KAVO_VERTICAL_ALIGN_ROWS(X) \
    X(VA_TOP, "上寄せ") \
    X(VA_CENTER, "中央寄せ") \
    X(VA_BOTTOM, "下寄せ")

// Media play mode: X(identifier).
#define KAVO_PLAY_STATE_ROWS(X) \
    X(LP_PLAY) \
    X(LP_PLAYFADE) \
    X(LP_STOP) \
    X(LP_STOPFADE)

// Particle motion, the values of PR_PARTMOTION: X(identifier, caption).
#define KAVO_PARTICLE_MOTION_ROWS(X) \
    X(PM_NONE, "停止") \
    X(PM_SNOW, "ゆらゆら落下") \
    X(PM_STAR, "放射") \
    X(PM_FLUFF, "ゆらゆら上昇") \
    X(PM_TWISTER, "竜巻")

// Mouse handling, the values of PR_IGNOREMOUSE: X(identifier, caption).
#define KAVO_MOUSE_IGNORE_ROWS(X) \
    X(IM_NONE, "通常") \
    X(IM_ALL, "全て無視") \
    X(IM_CLICK, "クリックを無視") \
    X(IM_LCLICK, "左クリックを無視") \
    X(IM_RCLICK, "右クリックを無視")

// Orientation, the values of PR_ORIENTATION: X(identifier, caption).
#define KAVO_ORIENTATION_ROWS(X) \
    X(OT_HORIZONTAL, "水平") \
    X(OT_VERTICAL, "垂直")

// Motion type of property motions: X(identifier, caption).
#define KAVO_MOTION_TYPE_ROWS(X) \
    X(MT_NORMAL, "通常") \
    X(MT_INC, "加速") \
    X(MT_DEC, "減速")

// Project messages: X(identifier, caption).
#define KAVO_PROJECT_MESSAGE_ROWS(X) \
    X(CHANGEMEDIA, "ディスク入替(ディスク番号を%dで記述)") \
    X(EXIT, "終了確認")

// Variable scopes, captions only: X(caption).
#define KAVO_VARIABLE_SCOPE_ROWS(X) \
    X("グローバル") \
    X("自動破棄") \
    X("ローカル") \
    X("ステータス")

// Wallpaper placement, captions only: X(caption).
#define KAVO_WALLPAPER_PLACEMENT_ROWS(X) \
    X("中央に表示") \
    X("拡大して表示") \
    X("並べて表示")

// The shorter component-kind captions, captions only: X(caption).
#define KAVO_COMPONENT_KIND_CAPTION_ROWS(X) \
    X("矩形") \
    X("静止画") \
    X("アニメーション") \
    X("ムービー") \
    X("マップ") \
    X("ラベル") \
    X("メッセージ") \
    X("1行エディット") \
    X("複数行エディット") \
    X("選択肢") \
    X("サウンド") \
    X("HTTP")

// Key captions: X(caption).
#define KAVO_KEY_CAPTION_ROWS(X) \
    X("(なし)") \
    X("0") \
    X("1") \
    X("2") \
    X("3") \
    X("4") \
    X("5") \
    X("6") \
    X("7") \
    X("8") \
    X("9") \
    X("A") \
    X("B") \
    X("C") \
    X("D") \
    X("E") \
    X("F") \
    X("G") \
    X("H") \
    X("I") \
    X("J") \
    X("K") \
    X("L") \
    X("M") \
    X("N") \
    X("O") \
    X("P") \
    X("Q") \
    X("R") \
    X("S") \
    X("T") \
    X("U") \
    X("V") \
    X("W") \
    X("X") \
    X("Y") \
    X("Z") \
    X("BackSpace") \
    X("Tab") \
    X("Enter") \
    X("Esc") \
    X("Space") \
    X("PageUp") \
    X("PageDown") \
    X("End") \
    X("Home") \
    X("←") \
    X("→") \
    X("↑") \
    X("↓") \
    X("Insert") \
    X("Delete")

// Key identifiers: X(identifier).
#define KAVO_VKM_KEY_ROWS(X) \
    X(VkmBACK) \
    X(VkmTAB) \
    X(VkmRETURN) \
    X(VkmSHIFT) \
    X(VkmCONTROL) \
    X(VkmALT) \
    X(VkmPAUSE) \
    X(VkmCAPITAL) \
    X(VkmESCAPE) \
    X(VkmSPACE) \
    X(VkmPAGEUP) \
    X(VkmPAGEDOWN) \
    X(VkmEND) \
    X(VkmHOME) \
    X(VkmLEFT) \
    X(VkmUP) \
    X(VkmRIGHT) \
    X(VkmDOWN) \
    X(VkmINSERT) \
    X(VkmDELETE) \
    X(Vkm0) \
    X(Vkm1) \
    X(Vkm2) \
    X(Vkm3) \
    X(Vkm4) \
    X(Vkm5) \
    X(Vkm6) \
    X(Vkm7) \
    X(Vkm8) \
    X(Vkm9) \
    X(VkmA) \
    X(VkmB) \
    X(VkmC) \
    X(VkmD) \
    X(VkmE) \
    X(VkmF) \
    X(VkmG) \
    X(VkmH) \
    X(VkmI) \
    X(VkmJ) \
    X(VkmK) \
    X(VkmL) \
    X(VkmM) \
    X(VkmN) \
    X(VkmO) \
    X(VkmP) \
    X(VkmQ) \
    X(VkmR) \
    X(VkmS) \
    X(VkmT) \
    X(VkmU) \
    X(VkmV) \
    X(VkmW) \
    X(VkmX) \
    X(VkmY) \
    X(VkmZ) \
    X(VkmF1) \
    X(VkmF2) \
    X(VkmF3) \
    X(VkmF4) \
    X(VkmF5) \
    X(VkmF6) \
    X(VkmF7) \
    X(VkmF8) \
    X(VkmF9) \
    X(VkmF10) \
    X(VkmF11) \
    X(VkmF12) \
    X(VkmWheelDown) \
    X(VkmWheelUp)
// clang-format on
