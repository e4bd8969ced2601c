#include "interchange/ChineseText.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "model/Utf8.h"

namespace lumora {

namespace {

// The most common characters of Chinese text and of song lyrics in
// simplified writing, then the traditional forms of those that differ.
constexpr std::u32string_view kCommonCharacters =
    U"的一是不了人我在有他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于"
    U"着下自之年过发后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还"
    U"进好小部其些主样理心她本前开但因只从想实日者意无力它与长把机十民第公此已工使情明"
    U"性知全三又关点正外将两高间由问很最重并物手应向头文体相见被利什二等或新己身果加西"
    U"月话合回特代内信表化老给世位次度门任常先海通教儿原东声提立及比解水名真论处走义各"
    U"入几口认条平气活更别打女变四神总何电数安少才结反受目太量再感建做接必场件计管期直"
    U"命山金指许便空决治展马科五基眼书非则听白却界达光放强即像难且思王完设色路记南品住"
    U"告求程北边死张该交万取拉格望觉领共传师清今切让识候带争运笑飞风步改收根言持每车亲"
    U"快往元近失转夫令始怎呢存未远叫单影具字爱流连调深算集百需花华城石离况请约示复病息"
    U"似火断满支视越容照须九增写称八功吗包片乎轻易早曾找广显吧念六引首号尽另周较注语落"
    U"青随选列红响虽希古众房半节土某黑足态七孩够章音跟志底站例留讲终答紧黄绝奇母京段群"
    U"故河米围江害双境客采举父密低朝友诉止细愿千值仍男钱破网热助倒坐限船脸速刻乐否刚毛"
    U"状独球般普怕弹苦假久错晚试拿脑谁若哪微送急血惊伤素适波夜初喜源食待习置居福欢雷云"
    U"停木游龙树冷冲略句室静退既衣您余痛差灵角配皮胜沉善妈读啊超压买养怀乱追帮佛岁优怪"
    U"香著田铁左右穿背阵草脚恶块敢守酒户烈洋哥靠版宝座景顾弟互付慢换闻危忙暗姐介坏丽良"
    U"升临亮露永呼味野架沙掉鱼湖钟梦泪忆恋谢爸春秋冬雪雨星阳温柔吻唱歌舞梅桃柳蝶泣伴悲"
    U"寂寞遥這個們來為國說時會對過發後裡種經麼學現當沒動還進樣實從無與長機點將兩間問頭"
    U"體見給門東聲處義幾認條氣變總電數纔結書則聽卻達難覺領傳師讓識帶運飛風親遠單愛連調"
    U"華離請約複滿視須寫稱嗎輕廣顯號盡較語隨選紅響雖眾節夠講終緊黃絕圍雙舉訴細願錢網熱"
    U"臉剛獨彈錯試腦誰驚傷適習歡雲龍樹衝靜餘靈勝媽讀壓買養懷亂幫歲優鐵陣腳惡塊樂寶顧換"
    U"聞麗臨魚鐘夢淚憶戀謝陽溫葉張記邊開話轉馬許該萬產業關應員報場計論車島觀區隊團級際"
    U"濟議證軍歷興";

constexpr auto kSortedCommon = [] {
    std::array<char32_t, kCommonCharacters.size()> sorted{};
    std::copy(kCommonCharacters.begin(), kCommonCharacters.end(), sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}();

bool common(char32_t c) {
    return std::binary_search(kSortedCommon.begin(), kSortedCommon.end(), c);
}

// Letters a wrong decoding of Chinese bytes turns up: Greek, Cyrillic, box
// drawing and the like, kana, Bopomofo, and the private use area.
bool foreign(char32_t c) {
    return (c >= 0x0370 && c < 0x0530) || (c >= 0x2500 && c < 0x2600) ||
           (c >= 0x3040 && c < 0x3130) || (c >= 0xE000 && c < 0xF900);
}

}  // namespace

Big5Decoder::Big5Decoder() : handle_(iconv_open("UTF-8", "BIG5")) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv cannot convert BIG5 to UTF-8");
    }
}

Big5Decoder::~Big5Decoder() {
    iconv_close(static_cast<iconv_t>(handle_));
}

std::optional<std::string> Big5Decoder::decode(std::string_view big5) {
    auto cd = static_cast<iconv_t>(handle_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    // UTF-8 takes at most three bytes for a Big5 character of two, one for one.
    std::vector<char> out(big5.size() * 2 + 4);
    char* in = const_cast<char*>(big5.data());  // iconv does not write the input
    std::size_t inLeft = big5.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        iconv(cd, nullptr, nullptr, &to, &outLeft) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    return std::string(out.data(), static_cast<std::size_t>(to - out.data()));
}

int chineseScore(std::string_view utf8) {
    const std::optional<std::u32string> text = fromUtf8(utf8);
    if (!text) {
        return 0;
    }
    int score = 0;
    for (const char32_t c : *text) {
        score += common(c) ? 2 : foreign(c) ? -1 : 0;
    }
    return score;
}

ChineseTextDecoder::ChineseTextDecoder(std::span<const std::string_view> fileTexts) {
    int gbkScore = 0;
    int big5Score = 0;
    for (const std::string_view text : fileTexts) {
        if (fromUtf8(text)) {
            continue;  // ASCII and UTF-8 say nothing of the other texts
        }
        // Bytes an encoding cannot read at all count against it, a point a byte.
        const auto score = [&](const std::optional<std::string>& decoded) {
            return decoded ? chineseScore(*decoded) : -static_cast<int>(text.size());
        };
        gbkScore += score(gbk_.decode(text));
        big5Score += score(big5Decoder_.decode(text));
    }
    // GBK, the more common of the two, unless Big5 reads better.
    big5_ = big5Score > gbkScore;
}

std::optional<std::string> ChineseTextDecoder::decode(std::string_view bytes) {
    std::optional<std::string> first = big5_ ? big5Decoder_.decode(bytes) : gbk_.decode(bytes);
    if (first) {
        return first;
    }
    return big5_ ? gbk_.decode(bytes) : big5Decoder_.decode(bytes);
}

}  // namespace lumora
