#pragma once
// The rows of the vocabulary tables, each written once. vocabulary.h makes the enums and counts of them
// and vocabulary_tables.cpp the identifier and caption arrays, so a row added here reaches both.
// Columns may be appended to a row: every expansion takes its leading columns and ignores the rest.
// Captions are UTF-8 here and are handed out as CP932.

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

// Value types of script values: X(identifier, caption).
#define KAVO_VALUE_TYPE_ROWS(X) \
    X(PT_NONE, "") \
    X(PT_INT, "整数") \
    X(PT_FLOAT, "実数") \
    X(PT_BOOL, "フラグ") \
    X(PT_STR, "文字列")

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

// System functions by index: X(identifier, ...).
#define KAVO_SYSTEM_FUNCTION_ROWS(X) \
    X(IntToStr) \
    X(IntToHex) \
    X(GetProp) \
    X(SetProp) \
    X(GetArraySize) \
    X(Length) \
    X(JLength) \
    X(Copy) \
    X(JCopy) \
    X(Delete) \
    X(JDelete) \
    X(Insert) \
    X(JInsert) \
    X(CompareStr) \
    X(CompareText) \
    X(Pos) \
    X(JPos) \
    X(Trim) \
    X(JTrim) \
    X(Exists) \
    X(Not) \
    X(SetArray) \
    X(FillMem) \
    X(CopyMem) \
    X(GetCheck) \
    X(SetCheck) \
    X(Random) \
    X(GetSaveCaption) \
    X(ArrayToString) \
    X(StringToArray) \
    X(IndexOfStr) \
    X(SortStr) \
    X(ListCompo) \
    X(ToClientX) \
    X(ToClientY) \
    X(ToScreenX) \
    X(ToScreenY) \
    X(Int) \
    X(Float) \
    X(Sin) \
    X(Cos) \
    X(Tan) \
    X(ArcSin) \
    X(ArcCos) \
    X(ArcTan) \
    X(ArcTan2) \
    X(Hypot) \
    X(IndexOfMenu) \
    X(Abs) \
    X(Fabs) \
    X(VarExists) \
    X(EncodeDate) \
    X(EncodeTime) \
    X(DecodeDate) \
    X(DecodeTime) \
    X(GetYear) \
    X(GetMonth) \
    X(GetDay) \
    X(GetHour) \
    X(GetMin) \
    X(GetSec) \
    X(GetWeek) \
    X(GetWeekStr) \
    X(GetWeekJStr) \
    X(FixStr) \
    X(GetDisplayMode) \
    X(AddArray) \
    X(InsertArray) \
    X(DeleteArray) \
    X(InPrimary) \
    X(CopyArray) \
    X(FileExists) \
    X(LoadTextFile) \
    X(LowerCase) \
    X(UpperCase) \
    X(ExtractFilePath) \
    X(ExtractFileName) \
    X(ExtractFileExt) \
    X(IsPathDelimiter) \
    X(AddBackSlash) \
    X(ChangeFileExt) \
    X(IsDelimiter) \
    X(StringOfChar) \
    X(StringReplace) \
    X(AssignTemp) \
    X(HanToZen) \
    X(ZenToHan) \
    X(DBCreateTable) \
    X(DBSetActive) \
    X(DBAddField) \
    X(DBSetRecNo) \
    X(DBInsert) \
    X(DBDelete) \
    X(DBGetInt) \
    X(DBSetInt) \
    X(DBGetFloat) \
    X(DBSetFloat) \
    X(DBGetBool) \
    X(DBSetBool) \
    X(DBGetStr) \
    X(DBSetStr) \
    X(DBRecordCount) \
    X(DBFindFirst) \
    X(DBFindLast) \
    X(DBFindNext) \
    X(DBFindPrior) \
    X(DBLocate) \
    X(DBLoadTsvFile) \
    X(DBDirectGetInt) \
    X(DBDirectSetInt) \
    X(DBDirectGetFloat) \
    X(DBDirectSetFloat) \
    X(DBDirectGetBool) \
    X(DBDirectSetBool) \
    X(DBDirectGetStr) \
    X(DBDirectSetStr) \
    X(DBCopyTable) \
    X(DBDeleteTable) \
    X(DBInsertTable) \
    X(DBCopy) \
    X(DBClearTable) \
    X(DBSort) \
    X(DBGetActive) \
    X(DBGetRecNo) \
    X(DBClearRecord) \
    X(SetWallPaper) \
    X(Min) \
    X(Max) \
    X(Fmin) \
    X(Fmax) \
    X(GetVarType) \
    X(GetEnabled) \
    X(SetEnabled) \
    X(AddDelimiter) \
    X(ListSaveCaption) \
    X(OpenUrl) \
    X(Calc) \
    X(SaveScreen) \
    X(StrToIntDef) \
    X(StrToFloatDef) \
    X(GetVisible) \
    X(SetVisible) \
    X(GetHistoryCount) \
    X(GetHistoryMaxCount) \
    X(SetHistoryMaxCount) \
    X(GetGroupIndex) \
    X(GetSelected) \
    X(SetSelected) \
    X(SelectOpenFile) \
    X(SelectSaveFile) \
    X(SelectDirectory) \
    X(ExtractFile) \
    X(Chr) \
    X(Ord)
