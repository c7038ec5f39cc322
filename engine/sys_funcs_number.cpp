// The number, date and random functions. Dates are day numbers counted from 30 December 1899, the
// fraction being the time of day; the arithmetic is our own, proleptic Gregorian, without time zones.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/sys_func_man.h"
#include "files/error.h"
#include "platform/text_encoding.h"
#include "script/number_text.h"
#include "script/param_store.h"
#include "script/script_messages.h"
#include "script/shared_random.h"

namespace kavo {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;
// Days from 1 January 1970 back to day 0, 30 December 1899.
constexpr int64_t kEpochOffset = 25'569;

[[noreturn]] void ThrowDate() {
    throw EKavoError(ScriptMessage(ScriptText::DateEncoding));
}

// Days since 1 January 1970 of a Gregorian date (any year, months 1 to 12).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct TCivilDate {
    int32_t year, month, day;
};

TCivilDate CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int32_t>(yoe + era * 400 + (m <= 2)), static_cast<int32_t>(m),
            static_cast<int32_t>(d)};
}

bool IsLeapYear(int32_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int32_t DaysInMonth(int32_t y, int32_t m) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// The first and last day numbers whose year a 32-bit integer holds (years before 1 counted as the
// proleptic calendar does, year 0 before year 1).
const int64_t kFirstDay = DaysFromCivil(INT32_MIN, 1, 1) + kEpochOffset;
const int64_t kLastDay = DaysFromCivil(INT32_MAX, 12, 31) + kEpochOffset;

// A date and time value split into its day and its milliseconds: the day is the integral part (toward
// zero, so that -1.25 is the day before day 0 at 6:00), the time its fraction's size. The date readers
// never fail: a day beyond the years a 32-bit integer holds reads as the first or last of them, and a
// value that is no number as day 0.
struct TDateParts {
    int64_t day;
    int64_t ms;
};

TDateParts SplitDate(Extended value) {
    const double x = static_cast<double>(value);
    if (std::isnan(x)) return {0, 0};
    const double whole = std::trunc(x);
    if (whole < static_cast<double>(kFirstDay)) return {kFirstDay, 0};
    if (whole > static_cast<double>(kLastDay)) return {kLastDay, 0};
    int64_t ms = std::llround(std::fabs(x - whole) * static_cast<double>(kMsPerDay));
    // A time that rounds up to the whole day is the start of a day, never hour 24.
    if (ms >= kMsPerDay) ms = 0;
    return {static_cast<int64_t>(whole), ms};
}

TCivilDate DateOf(Extended value) {
    return CivilFromDays(SplitDate(value).day - kEpochOffset);
}

struct TClockTime {
    int32_t hour, minute, second;
};

TClockTime TimeOf(Extended value) {
    const int64_t seconds = SplitDate(value).ms / 1000;
    return {static_cast<int32_t>(seconds / 3600), static_cast<int32_t>(seconds / 60 % 60),
            static_cast<int32_t>(seconds % 60)};
}

// 1 Sunday to 7 Saturday; day 0 was a Saturday.
int32_t WeekDay(Extended value) {
    const int64_t day = SplitDate(value).day;
    return static_cast<int32_t>(((day + 6) % 7 + 7) % 7) + 1;
}

void Not(const TSysFuncCall& call) {
    call.SetFlag(!call.Flag(0));
}
void Random(const TSysFuncCall& call) {
    call.SetInt(kavo::Random(call.Int(0)));
}
// As every conversion of a real to an integer: the low 32 bits of the truncation, and a truncation past
// 64 bits ends the expression, so that Int(x) and x assigned to an integer never disagree.
void Int(const TSysFuncCall& call) {
    call.SetInt(RealToInt(call.Real(0)));
}
void Float(const TSysFuncCall& call) {
    call.SetReal(call.Real(0));
}
void Sin(const TSysFuncCall& call) {
    call.SetReal(std::sin(call.Real(0)));
}
void Cos(const TSysFuncCall& call) {
    call.SetReal(std::cos(call.Real(0)));
}
void Tan(const TSysFuncCall& call) {
    call.SetReal(std::tan(call.Real(0)));
}

// √(1 − x²), refused outside −1 to 1 as the square root of a negative number is.
Extended Cosine(Extended x) {
    const Extended square = 1 - x * x;
    if (!(square >= 0)) throw EKavoError(ScriptMessage(ScriptText::InvalidRealOperation));
    return std::sqrt(square);
}

void ArcSin(const TSysFuncCall& call) {
    const Extended x = call.Real(0);
    call.SetReal(std::atan2(x, Cosine(x)));
}

void ArcCos(const TSysFuncCall& call) {
    const Extended x = call.Real(0);
    call.SetReal(std::atan2(Cosine(x), x));
}

void ArcTan(const TSysFuncCall& call) {
    call.SetReal(std::atan(call.Real(0)));
}
void ArcTan2(const TSysFuncCall& call) {
    call.SetReal(std::atan2(call.Real(0), call.Real(1)));
}
void Hypot(const TSysFuncCall& call) {
    call.SetReal(std::hypot(call.Real(0), call.Real(1)));
}

void Abs(const TSysFuncCall& call) {
    const int32_t n = call.Int(0);
    // -2147483648 has no positive counterpart and stays.
    call.SetInt(n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n);
}

void Fabs(const TSysFuncCall& call) {
    call.SetReal(std::fabs(call.Real(0)));
}

void EncodeDate(const TSysFuncCall& call) {
    const int32_t y = call.Int(0);
    const int32_t m = call.Int(1);
    const int32_t d = call.Int(2);
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) ThrowDate();
    call.SetReal(static_cast<Extended>(DaysFromCivil(y, m, d) + kEpochOffset));
}

void EncodeTime(const TSysFuncCall& call) {
    const int32_t h = call.Int(0);
    const int32_t m = call.Int(1);
    const int32_t s = call.Int(2);
    if (h < 0 || h >= 24 || m < 0 || m >= 60 || s < 0 || s >= 60)
        throw EKavoError(ScriptMessage(ScriptText::TimeEncoding));
    call.SetReal(static_cast<Extended>((h * 3600 + m * 60 + s) * 1000) / kMsPerDay);
}

void DecodeDate(const TSysFuncCall& call) {
    const TCivilDate date = DateOf(call.Real(0));
    call.Operand(1).SetAsInt(date.year);
    call.Operand(2).SetAsInt(date.month);
    call.Operand(3).SetAsInt(date.day);
}

void DecodeTime(const TSysFuncCall& call) {
    const TClockTime time = TimeOf(call.Real(0));
    call.Operand(1).SetAsInt(time.hour);
    call.Operand(2).SetAsInt(time.minute);
    call.Operand(3).SetAsInt(time.second);
}

void GetYear(const TSysFuncCall& call) {
    call.SetInt(DateOf(call.Real(0)).year);
}
void GetMonth(const TSysFuncCall& call) {
    call.SetInt(DateOf(call.Real(0)).month);
}
void GetDay(const TSysFuncCall& call) {
    call.SetInt(DateOf(call.Real(0)).day);
}
void GetHour(const TSysFuncCall& call) {
    call.SetInt(TimeOf(call.Real(0)).hour);
}
void GetMin(const TSysFuncCall& call) {
    call.SetInt(TimeOf(call.Real(0)).minute);
}
void GetSec(const TSysFuncCall& call) {
    call.SetInt(TimeOf(call.Real(0)).second);
}
void GetWeek(const TSysFuncCall& call) {
    call.SetInt(WeekDay(call.Real(0)));
}

void GetWeekStr(const TSysFuncCall& call) {
    static constexpr const char* kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};
    call.SetStr(kNames[WeekDay(call.Real(0)) - 1]);
}

void GetWeekJStr(const TSysFuncCall& call) {
    static const std::string kNames[] = {platform::Utf8ToCp932("日"), platform::Utf8ToCp932("月"),
                                         platform::Utf8ToCp932("火"), platform::Utf8ToCp932("水"),
                                         platform::Utf8ToCp932("木"), platform::Utf8ToCp932("金"),
                                         platform::Utf8ToCp932("土")};
    call.SetStr(kNames[WeekDay(call.Real(0)) - 1]);
}

void Min(const TSysFuncCall& call) {
    call.SetInt(std::min(call.Int(0), call.Int(1)));
}
void Max(const TSysFuncCall& call) {
    call.SetInt(std::max(call.Int(0), call.Int(1)));
}
void Fmin(const TSysFuncCall& call) {
    const Extended a = call.Real(0);
    const Extended b = call.Real(1);
    call.SetReal(a < b ? a : b);
}

void Fmax(const TSysFuncCall& call) {
    const Extended a = call.Real(0);
    const Extended b = call.Real(1);
    call.SetReal(a > b ? a : b);
}

}  // namespace

void AddNumberFunctions(TSysFuncTable& table) {
    table.Set(SysFunc::Not, Not);
    table.Set(SysFunc::Random, Random);
    table.Set(SysFunc::Int, Int);
    table.Set(SysFunc::Float, Float);
    table.Set(SysFunc::Sin, Sin);
    table.Set(SysFunc::Cos, Cos);
    table.Set(SysFunc::Tan, Tan);
    table.Set(SysFunc::ArcSin, ArcSin);
    table.Set(SysFunc::ArcCos, ArcCos);
    table.Set(SysFunc::ArcTan, ArcTan);
    table.Set(SysFunc::ArcTan2, ArcTan2);
    table.Set(SysFunc::Hypot, Hypot);
    table.Set(SysFunc::Abs, Abs);
    table.Set(SysFunc::Fabs, Fabs);
    table.Set(SysFunc::EncodeDate, EncodeDate);
    table.Set(SysFunc::EncodeTime, EncodeTime);
    table.Set(SysFunc::DecodeDate, DecodeDate);
    table.Set(SysFunc::DecodeTime, DecodeTime);
    table.Set(SysFunc::GetYear, GetYear);
    table.Set(SysFunc::GetMonth, GetMonth);
    table.Set(SysFunc::GetDay, GetDay);
    table.Set(SysFunc::GetHour, GetHour);
    table.Set(SysFunc::GetMin, GetMin);
    table.Set(SysFunc::GetSec, GetSec);
    table.Set(SysFunc::GetWeek, GetWeek);
    table.Set(SysFunc::GetWeekStr, GetWeekStr);
    table.Set(SysFunc::GetWeekJStr, GetWeekJStr);
    table.Set(SysFunc::Min, Min);
    table.Set(SysFunc::Max, Max);
    table.Set(SysFunc::Fmin, Fmin);
    table.Set(SysFunc::Fmax, Fmax);
}

}  // namespace kavo
