#include "files/width_conversion.h"

#include <array>
#include <cstdint>

#include "files/sjis_case.h"

namespace kavo {
namespace {

constexpr uint8_t kFirstAscii = 0x20;
constexpr uint8_t kLastAscii = 0x7E;
constexpr uint8_t kFirstKana = 0xA1;
constexpr uint8_t kLastKana = 0xDF;
constexpr uint8_t kVoicedMark = 0xDE;
constexpr uint8_t kSemiVoicedMark = 0xDF;

// Full-width code (lead byte * 256 + trail byte) of each printable ASCII byte from 0x20.
constexpr std::array<uint16_t, kLastAscii - kFirstAscii + 1> kAsciiZen = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // 20 　！”＃＄％＆’
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // 28 （）＊＋，－．／
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 30 ０１２３４５６７
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 38 ８９：；＜＝＞？
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // 40 ＠ＡＢＣＤＥＦＧ
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // 48 ＨＩＪＫＬＭＮＯ
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // 50 ＰＱＲＳＴＵＶＷ
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // 58 ＸＹＺ［￥］＾＿
    0x8165, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // 60 ‘ａｂｃｄｅｆｇ
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // 68 ｈｉｊｋｌｍｎｏ
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // 70 ｐｑｒｓｔｕｖｗ
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160,          // 78 ｘｙｚ｛｜｝～
};

struct KanaZen {
    uint16_t plain;
    uint16_t voiced;      // with 0xDE after it; 0 where the mark stands alone
    uint16_t semiVoiced;  // with 0xDF after it
};

// Full-width forms of the half-width bytes 0xA1 to 0xDF.
constexpr std::array<KanaZen, kLastKana - kFirstKana + 1> kKanaZen = {{
    {0x8142, 0x0000, 0x0000},  // A1 ｡ 。
    {0x8175, 0x0000, 0x0000},  // A2 ｢ 「
    {0x8176, 0x0000, 0x0000},  // A3 ｣ 」
    {0x8141, 0x0000, 0x0000},  // A4 ､ 、
    {0x8145, 0x0000, 0x0000},  // A5 ･ ・
    {0x8392, 0x0000, 0x0000},  // A6 ｦ ヲ
    {0x8340, 0x0000, 0x0000},  // A7 ｧ ァ
    {0x8342, 0x0000, 0x0000},  // A8 ｨ ィ
    {0x8344, 0x0000, 0x0000},  // A9 ｩ ゥ
    {0x8346, 0x0000, 0x0000},  // AA ｪ ェ
    {0x8348, 0x0000, 0x0000},  // AB ｫ ォ
    {0x8383, 0x0000, 0x0000},  // AC ｬ ャ
    {0x8385, 0x0000, 0x0000},  // AD ｭ ュ
    {0x8387, 0x0000, 0x0000},  // AE ｮ ョ
    {0x8362, 0x0000, 0x0000},  // AF ｯ ッ
    {0x815B, 0x0000, 0x0000},  // B0 ｰ ー
    {0x8341, 0x0000, 0x0000},  // B1 ｱ ア
    {0x8343, 0x0000, 0x0000},  // B2 ｲ イ
    {0x8345, 0x0000, 0x0000},  // B3 ｳ ウ
    {0x8347, 0x0000, 0x0000},  // B4 ｴ エ
    {0x8349, 0x0000, 0x0000},  // B5 ｵ オ
    {0x834A, 0x834B, 0x0000},  // B6 ｶ カ ガ
    {0x834C, 0x834D, 0x0000},  // B7 ｷ キ ギ
    {0x834E, 0x834F, 0x0000},  // B8 ｸ ク グ
    {0x8350, 0x8351, 0x0000},  // B9 ｹ ケ ゲ
    {0x8352, 0x8353, 0x0000},  // BA ｺ コ ゴ
    {0x8354, 0x8355, 0x0000},  // BB ｻ サ ザ
    {0x8356, 0x8357, 0x0000},  // BC ｼ シ ジ
    {0x8358, 0x8359, 0x0000},  // BD ｽ ス ズ
    {0x835A, 0x835B, 0x0000},  // BE ｾ セ ゼ
    {0x835C, 0x835D, 0x0000},  // BF ｿ ソ ゾ
    {0x835E, 0x835F, 0x0000},  // C0 ﾀ タ ダ
    {0x8360, 0x8361, 0x0000},  // C1 ﾁ チ ヂ
    {0x8363, 0x8364, 0x0000},  // C2 ﾂ ツ ヅ
    {0x8365, 0x8366, 0x0000},  // C3 ﾃ テ デ
    {0x8367, 0x8368, 0x0000},  // C4 ﾄ ト ド
    {0x8369, 0x0000, 0x0000},  // C5 ﾅ ナ
    {0x836A, 0x0000, 0x0000},  // C6 ﾆ ニ
    {0x836B, 0x0000, 0x0000},  // C7 ﾇ ヌ
    {0x836C, 0x0000, 0x0000},  // C8 ﾈ ネ
    {0x836D, 0x0000, 0x0000},  // C9 ﾉ ノ
    {0x836E, 0x836F, 0x8370},  // CA ﾊ ハ バ パ
    {0x8371, 0x8372, 0x8373},  // CB ﾋ ヒ ビ ピ
    {0x8374, 0x8375, 0x8376},  // CC ﾌ フ ブ プ
    {0x8377, 0x8378, 0x8379},  // CD ﾍ ヘ ベ ペ
    {0x837A, 0x837B, 0x837C},  // CE ﾎ ホ ボ ポ
    {0x837D, 0x0000, 0x0000},  // CF ﾏ マ
    {0x837E, 0x0000, 0x0000},  // D0 ﾐ ミ
    {0x8380, 0x0000, 0x0000},  // D1 ﾑ ム
    {0x8381, 0x0000, 0x0000},  // D2 ﾒ メ
    {0x8382, 0x0000, 0x0000},  // D3 ﾓ モ
    {0x8384, 0x0000, 0x0000},  // D4 ﾔ ヤ
    {0x8386, 0x0000, 0x0000},  // D5 ﾕ ユ
    {0x8388, 0x0000, 0x0000},  // D6 ﾖ ヨ
    {0x8389, 0x0000, 0x0000},  // D7 ﾗ ラ
    {0x838A, 0x0000, 0x0000},  // D8 ﾘ リ
    {0x838B, 0x0000, 0x0000},  // D9 ﾙ ル
    {0x838C, 0x0000, 0x0000},  // DA ﾚ レ
    {0x838D, 0x0000, 0x0000},  // DB ﾛ ロ
    {0x838F, 0x0000, 0x0000},  // DC ﾜ ワ
    {0x8393, 0x0000, 0x0000},  // DD ﾝ ン
    {0x814A, 0x0000, 0x0000},  // DE ﾞ ゛
    {0x814B, 0x0000, 0x0000},  // DF ﾟ ゜
}};

constexpr uint16_t kOpeningDoubleQuote = 0x8167;  // “ gives the double quote as ” does

// Half-width form of every full-width code above, by code: the first byte in the high half, a voiced or
// semi-voiced mark (or 0) in the low half; 0 for a code that has none. Those codes all have the lead
// bytes 0x81 to 0x83.
constexpr uint8_t kFirstZenLead = 0x81;
constexpr uint8_t kLastZenLead = 0x83;
constexpr uint8_t kFirstTrail = 0x40;
constexpr size_t kTrailSpan = 0x100 - kFirstTrail;

using HanTable = std::array<uint16_t, (kLastZenLead - kFirstZenLead + 1) * kTrailSpan>;

constexpr size_t HanSlot(uint16_t zen) {
    return (static_cast<size_t>(zen >> 8) - kFirstZenLead) * kTrailSpan + (zen & 0xFF) - kFirstTrail;
}

constexpr HanTable BuildHanTable() {
    HanTable table{};
    auto put = [&table](uint16_t zen, uint16_t han) {
        // A code reached twice would make the round trip ambiguous; this fails the build.
        if (table.at(HanSlot(zen)) != 0) throw "full-width code used twice";
        table.at(HanSlot(zen)) = han;
    };
    for (size_t i = 0; i < kAsciiZen.size(); ++i)
        put(kAsciiZen[i], static_cast<uint16_t>((kFirstAscii + i) << 8));
    put(kOpeningDoubleQuote, '"' << 8);
    for (size_t i = 0; i < kKanaZen.size(); ++i) {
        const auto han = static_cast<uint16_t>((kFirstKana + i) << 8);
        put(kKanaZen[i].plain, han);
        if (kKanaZen[i].voiced != 0) put(kKanaZen[i].voiced, han | kVoicedMark);
        if (kKanaZen[i].semiVoiced != 0) put(kKanaZen[i].semiVoiced, han | kSemiVoicedMark);
    }
    return table;
}

constexpr HanTable kHan = BuildHanTable();

inline void AppendCode(std::string& out, uint16_t code) {
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
}

}  // namespace

std::string HanToZen(std::string_view s) {
    std::string out;
    out.reserve(s.size() * 2);
    const size_t n = s.size();
    for (size_t p = 0; p < n; ++p) {
        const auto b = static_cast<uint8_t>(s[p]);
        if (IsLeadByte(b)) {
            // A lead byte that ends the text is a single byte without a full-width form: dropped.
            if (p + 1 < n) {
                out.append(s.data() + p, 2);
                ++p;
            }
        } else if (b >= kFirstAscii && b <= kLastAscii) {
            AppendCode(out, kAsciiZen[b - kFirstAscii]);
        } else if (b >= kFirstKana && b <= kLastKana) {
            const KanaZen& kana = kKanaZen[b - kFirstKana];
            const uint8_t next = p + 1 < n ? static_cast<uint8_t>(s[p + 1]) : 0;
            if (next == kVoicedMark && kana.voiced != 0) {
                AppendCode(out, kana.voiced);
                ++p;
            } else if (next == kSemiVoicedMark && kana.semiVoiced != 0) {
                AppendCode(out, kana.semiVoiced);
                ++p;
            } else {
                AppendCode(out, kana.plain);
            }
        }
    }
    return out;
}

std::string ZenToHan(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const size_t n = s.size();
    for (size_t p = 0; p < n; ++p) {
        const auto b = static_cast<uint8_t>(s[p]);
        if (!IsLeadByte(b) || p + 1 == n) {
            out += static_cast<char>(b);
            continue;
        }
        const auto trail = static_cast<uint8_t>(s[++p]);
        if (b > kLastZenLead || trail < kFirstTrail) continue;
        const uint16_t han = kHan[HanSlot(static_cast<uint16_t>(b << 8 | trail))];
        if (han == 0) continue;
        out += static_cast<char>(han >> 8);
        if ((han & 0xFF) != 0) out += static_cast<char>(han & 0xFF);
    }
    return out;
}

}  // namespace kavo
