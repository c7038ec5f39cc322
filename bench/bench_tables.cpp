// An in-game table over the 100,000 lines of a five-column TSV text, as the table is given them:
// loaded, sorted on two keys and searched 1,000 times as DBLocate searches (the first match taken),
// beside the floor: the least program doing the same on plain arrays (each line's cells read where they
// lie into zero-filled records of the fields' layout in one buffer, the records ordered by the same
// packed keys and moved into place, each name looked for down its field). The two must hold the same
// record bytes in the same order and find the same records. In turns in one loop; each side makes its
// memory afresh, the table of the turn before let go outside the timing. Goal: at most 1.3 times the
// floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/turns_released.h"
#include "files/int_list.h"
#include "files/text_lines.h"
#include "script/db_table.h"
#include "script/param_value.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 100'000;
constexpr int kSearches = 1'000;

std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "name%06d", i);
    return name;
}

std::string Tsv() {
    std::string text = "name\tgroup int\tscore int\tprice float\tmemo\r\n";
    unsigned state = 12345;
    for (int i = 0; i < kLines; ++i) {
        state = state * 1103515245u + 12345u;
        const unsigned r = state >> 8;
        text += Name(i) + "\t" + std::to_string(r % 50) + "\t" + std::to_string(r % 10007) + "\t" +
                std::to_string((r % 1000) / 8.0) + "\tmemo of row " + std::to_string(i) + "\r\n";
    }
    return text;
}

// Ours, with the time of each step added to phases (load, sort, searches); the indexes found go to found.
std::unique_ptr<kavo::TDBTable> Ours(const std::vector<std::string>& lines,
                                     const std::vector<std::string>& wanted, std::vector<int32_t>& found,
                                     Clock::duration (&phases)[3]) {
    const auto t0 = Clock::now();
    auto table = std::make_unique<kavo::TDBTable>("bench", 0);
    table->LoadFromTsv(lines);
    const auto t1 = Clock::now();
    kavo::TParamStr keys;
    kavo::TParamFlag descending;
    keys.SetCount(2);
    descending.SetCount(2);
    keys.SetStrAt(0, "group");
    keys.SetStrAt(1, "score");
    descending.SetBoolAt(1, true);
    table->Sort(keys, descending);
    const auto t2 = Clock::now();
    kavo::TParamStr name, value;
    name.SetStrAt(0, "name");
    found.clear();
    for (const std::string& w : wanted) {
        value.SetStrAt(0, w);
        kavo::TIntList list;
        table->Find(list, &name, &value, false, false, 1);
        found.push_back(list.Count() > 0 ? list.GetItem(0) : -1);
    }
    const auto t3 = Clock::now();
    phases[0] += t1 - t0;
    phases[1] += t2 - t1;
    phases[2] += t3 - t2;
    return table;
}

// The floor's table: the fields' layout and the records, one block of the record width each, in one
// buffer.
struct PlainTable {
    struct Field {
        std::string_view name;
        int32_t offset = 0;
        int32_t size = 0;
        uint8_t type = 0;  // 1 int, 2 real, 3 flag, 4 text
    };
    std::vector<Field> fields;
    int32_t width = 0;
    int32_t count = 0;
    std::vector<uint8_t> records;
    std::vector<int32_t> found;
};

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<uint8_t>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<uint8_t>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// The text up to the first blank, and the rest after it.
std::string_view CutWord(std::string_view& s) {
    const size_t blank = s.find(' ');
    const std::string_view word = s.substr(0, blank);
    s = blank == std::string_view::npos ? std::string_view() : s.substr(blank + 1);
    return word;
}

// Leading blanks, then a signed decimal or "$", "x", "0x" and hexadecimal digits; otherwise the fallback.
int32_t PlainInt(std::string_view s, int32_t fallback = 0) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    int base = 10;
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
        s.remove_prefix(1);
        base = 16;
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (base == 16) {
        uint32_t v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? static_cast<int32_t>(v)
                                                                             : fallback;
    }
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty() ? v : fallback;
}

// Blanks around a signed decimal with an optional fraction and exponent; 0 for anything else.
long double PlainReal(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return 0;
    {
        // Up to 19 digits and a fraction: the digits as an integer over a power of ten, both exact in
        // the 64-bit mantissa, so the one division rounds as the full reading does.
        uint64_t m = 0;
        int digits = 0, fraction = -1;
        size_t i = 0;
        for (; i < s.size() && digits <= 19; ++i) {
            const char c = s[i];
            if (c >= '0' && c <= '9') {
                m = m * 10 + static_cast<uint64_t>(c - '0');
                ++digits;
                if (fraction >= 0) ++fraction;
            } else if (c == '.' && fraction < 0) {
                fraction = 0;
            } else {
                break;
            }
        }
        if (i == s.size() && digits > 0 && digits <= 19) {
            static constexpr long double kTens[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                                    1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                                    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};
            const long double v = static_cast<long double>(m) / kTens[std::max(fraction, 0)];
            return negative ? -v : v;
        }
    }
    long double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size()) return 0;
    return negative ? -v : v;
}

// A cell's text as its field keeps it.
void StoreCell(uint8_t* record, const PlainTable::Field& field, std::string_view cell) {
    uint8_t* p = record + field.offset;
    switch (field.type) {
        case 1: {
            const int32_t v = PlainInt(cell);
            std::memcpy(p, &v, 4);
            break;
        }
        case 2: {
            const long double v = PlainReal(cell);
            std::memcpy(p, &v, 10);
            break;
        }
        case 3:
            *p = cell == "TRUE";
            break;
        default:
            std::memcpy(p, cell.data(), std::min(cell.size(), static_cast<size_t>(field.size - 1)));
            break;
    }
}

// The line without its escapes (\" \\ \n) in out, when it has any.
std::string_view Unescaped(std::string_view line, std::string& out) {
    if (line.find('\\') == std::string_view::npos) return line;
    out.clear();
    size_t p = 0;
    while (p + 1 < line.size()) {
        const auto c = static_cast<uint8_t>(line[p]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            out.append(line.data() + p, 2);
            p += 2;
            continue;
        }
        const char next = line[p + 1];
        if (c == '\\' && (next == '"' || next == '\\' || next == 'n')) {
            out += next == 'n' ? std::string_view("\r\n") : std::string_view(&next, 1);
            p += 2;
            continue;
        }
        out += static_cast<char>(c);
        ++p;
    }
    if (p < line.size()) out += line[p];
    return out;
}

// Fields from the header's cells ("name type size"), then one zero-filled record per line that is not
// empty, its cells stored in the fields.
void PlainLoad(const std::vector<std::string>& lines, PlainTable& table) {
    if (lines.empty()) return;
    for (std::string_view header = lines[0];;) {
        const size_t tab = header.find('\t');
        std::string_view rest = header.substr(0, tab);
        const std::string_view name = Trimmed(CutWord(rest));
        rest = Trimmed(rest);
        const std::string_view type = Trimmed(CutWord(rest));
        PlainTable::Field field{name, table.width, 0, 4};
        field.type = type == "int" ? 1 : type == "float" ? 2 : type == "bool" ? 3 : 4;
        const int32_t size = PlainInt(Trimmed(rest), 80);
        field.size = field.type == 1 ? 4 : field.type == 2 ? 10 : field.type == 3 ? 1 : size + 1;
        table.width += field.size;
        table.fields.push_back(field);
        if (tab == std::string_view::npos) break;
        header.remove_prefix(tab + 1);
    }
    table.records.assign((lines.size() - 1) * static_cast<size_t>(table.width), 0);
    std::string unescaped;
    uint8_t* record = table.records.data();
    for (size_t l = 1; l < lines.size(); ++l) {
        if (lines[l].empty()) continue;
        std::string_view line = Unescaped(lines[l], unescaped);
        for (const PlainTable::Field& field : table.fields) {
            const size_t tab = line.find('\t');
            StoreCell(record, field, line.substr(0, tab));
            if (tab == std::string_view::npos) break;
            line.remove_prefix(tab + 1);
        }
        record += table.width;
        ++table.count;
    }
}

const PlainTable::Field& FieldNamed(const PlainTable& table, std::string_view name) {
    for (const PlainTable::Field& field : table.fields)
        if (field.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), field.name.begin(), [](char a, char b) {
                auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
                return upper(a) == upper(b);
            }))
            return field;
    return table.fields.front();
}

// Ascending by the first int field, descending by the second: each record's order in one number, the
// numbers sorted, then the records moved into their places cycle by cycle through one spare record.
void PlainSort(PlainTable& table, std::string_view ascending, std::string_view descending) {
    const int32_t a = FieldNamed(table, ascending).offset, d = FieldNamed(table, descending).offset;
    struct TPacked {
        uint64_t key;
        int32_t index;
    };
    std::vector<TPacked> packed(static_cast<size_t>(table.count));
    const size_t width = static_cast<size_t>(table.width);
    uint8_t* records = table.records.data();
    for (int32_t r = 0; r < table.count; ++r) {
        int32_t x, y;
        std::memcpy(&x, records + r * width + a, 4);
        std::memcpy(&y, records + r * width + d, 4);
        packed[static_cast<size_t>(r)] = {uint64_t{static_cast<uint32_t>(x) ^ 0x80000000u} << 32 |
                                              ~(static_cast<uint32_t>(y) ^ 0x80000000u),
                                          r};
    }
    std::sort(packed.begin(), packed.end(), [](const TPacked& p, const TPacked& q) { return p.key < q.key; });
    std::vector<uint8_t> spare(width);
    std::vector<bool> placed(packed.size());
    for (size_t start = 0; start < packed.size(); ++start) {
        if (placed[start] || static_cast<size_t>(packed[start].index) == start) continue;
        std::memcpy(spare.data(), records + start * width, width);
        size_t to = start;
        for (;;) {
            placed[to] = true;
            const auto from = static_cast<size_t>(packed[to].index);
            if (from == start) break;
            std::memcpy(records + to * width, records + from * width, width);
            to = from;
        }
        std::memcpy(records + to * width, spare.data(), width);
    }
}

// The first record whose text field holds the name, for each name; -1 where none does.
void PlainLocate(PlainTable& table, std::string_view fieldName, const std::vector<std::string>& wanted) {
    const PlainTable::Field& field = FieldNamed(table, fieldName);
    const uint8_t* p0 = table.records.data() + field.offset;
    table.found.clear();
    const size_t width = static_cast<size_t>(table.width);
    for (const std::string& w : wanted) {
        int32_t at = -1;
        const size_t n = w.size();
        if (n < static_cast<size_t>(field.size) && field.size >= 8) {
            // Eight bytes at once where the name has them, then the rest.
            uint64_t head = 0;
            std::memcpy(&head, w.data(), std::min<size_t>(n, 8));
            const uint64_t mask = n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
            const uint8_t* p = p0;
            for (int32_t r = 0; r < table.count; ++r, p += width) {
                uint64_t stored;
                std::memcpy(&stored, p, 8);
                if ((stored & mask) != head || (n > 8 && std::memcmp(p + 8, w.data() + 8, n - 8) != 0) ||
                    p[n] != 0)
                    continue;
                at = r;
                break;
            }
        } else if (n < static_cast<size_t>(field.size)) {
            for (int32_t r = 0; r < table.count && at < 0; ++r)
                if (std::memcmp(p0 + r * width, w.data(), n) == 0 && p0[r * width + n] == 0) at = r;
        }
        table.found.push_back(at);
    }
}

void BM_TableLoadSortLocate(benchmark::State& state) {
    // The lines as the table is given them.
    const std::vector<std::string> lines = kavo::SplitLines(Tsv());
    std::vector<std::string> wanted;
    for (int i = 0; i < kSearches; ++i)
        wanted.push_back(Name((i * 7919) % kLines));
    std::unique_ptr<kavo::TDBTable> table;
    std::unique_ptr<PlainTable> floor;
    std::vector<int32_t> found;
    Clock::duration phases[3]{}, floorPhases[3]{};
    const std::array<std::function<void()>, 2> sides = {[&] { table = Ours(lines, wanted, found, phases); },
                                                        [&] {
                                                            floor = std::make_unique<PlainTable>();
                                                            const auto t0 = Clock::now();
                                                            PlainLoad(lines, *floor);
                                                            const auto t1 = Clock::now();
                                                            PlainSort(*floor, "group", "score");
                                                            const auto t2 = Clock::now();
                                                            PlainLocate(*floor, "name", wanted);
                                                            const auto t3 = Clock::now();
                                                            floorPhases[0] += t1 - t0;
                                                            floorPhases[1] += t2 - t1;
                                                            floorPhases[2] += t3 - t2;
                                                        }};
    std::array<double, 2> seconds{};
    kavo::bench::RunInTurnsReleased(
        state, sides,
        [&](size_t side) {
            // The table of the turn before is let go outside the timing.
            if (side == 0)
                table.reset();
            else
                floor.reset();
        },
        seconds);
    const size_t bytes = static_cast<size_t>(floor->count) * static_cast<size_t>(floor->width);
    if (table->GetRecordCount() != floor->count || table->Fields().RecordWidth() != floor->width ||
        (bytes > 0 && std::memcmp(table->GetRecord(0), floor->records.data(), bytes) != 0) ||
        found != floor->found || std::count(found.begin(), found.end(), -1) != 0)
        return state.SkipWithError("the sides disagree");
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = seconds[0] / n * 1e3;
    state.counters["floor_ms"] = seconds[1] / n * 1e3;
    const char* names[3] = {"load", "sort", "locate"};
    for (int i = 0; i < 3; ++i) {
        state.counters[std::string("ms_") + names[i]] =
            std::chrono::duration<double, std::milli>(phases[i]).count() / n;
        state.counters[std::string("floor_ms_") + names[i]] =
            std::chrono::duration<double, std::milli>(floorPhases[i]).count() / n;
    }
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["goal"] = 1.3;
}
BENCHMARK(BM_TableLoadSortLocate)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
