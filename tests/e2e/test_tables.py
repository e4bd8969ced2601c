#!/usr/bin/env python3
"""lumora-cli tables: the program's vocabulary entry for entry, and the key and chord codes."""

import functools
import unittest

from lumora_e2e import main, run_json

# General MIDI programs 0..127 as the property grid and the instrument dialog show them.
# Entry 7 ends with a space; some names have a space before the parenthesis, some do not.
INSTRUMENT_NAMES = [
    "1 钢琴(壮丽的)", "2 钢琴(明亮的)", "3 电钢琴(壮丽的)", "4 钢琴(酒吧的)", "5 钢琴(罗得斯)",
    "6 电钢琴(合唱的)", "7 古钢琴1", "8 古钢琴2 ", "9 钟琴", "10 钢片琴1", "11 音乐盒", "12 钢片琴2",
    "13 木琴1", "14 木琴2", "15 钟琴", "16 扬琴", "17 管风琴", "18 管风琴(敲击的)",
    "19 管风琴(摇滚的)", "20 管风琴(教堂的)", "21 簧风琴", "22 手风琴", "23 口琴", "24 手风琴 (探戈舞的)",
    "25 吉他 (尼龙弦)", "26 吉他 (钢丝弦)", "27 电吉他 (爵士乐的)", "28 电吉他 (干净的)",
    "29 电吉他 (沙哑的)", "30 电吉他 (热烈的)", "31 电吉他 (失真的)", "32 电贝司 (合音的)", "33 贝司",
    "34 电贝司 (手指弹奏)", "35 电贝司 (匹克弹奏)", "36 电贝司 (干净的)", "37 电贝司(敲击的)1",
    "38 电贝司(敲击的)2", "39 合成器贝司1", "40 合成器贝司2", "41 小提琴", "42 中提琴", "43 大提琴",
    "44 低音提琴", "45 弦乐 (散弓)", "46 弦乐 (拨弦)", "47 竖琴", "48 定音鼓", "49 弦乐全体1",
    "50 弦乐全体2", "51 合成器(弦乐)1", "52 合成器(弦乐)2", "53 合成器 (合唱)", "54 哆 (人声)",
    "55 合成器 (人声)", "56 管弦乐全体", "57 小号", "58 长号", "59 低音号", "60 小号 (加弱音器)",
    "61 法国圆号", "62 铜管乐器", "63 合成器(铜管乐器)1", "64 合成器(铜管乐器)2", "65 高音萨克斯",
    "66 Alto萨克斯", "67 Tenor萨克斯", "68 中音萨克斯", "69 双簧管", "70 英国管", "71 巴松管",
    "72 单簧管", "73 短笛", "74 长笛", "75 合成器笛 (回忆的)", "76 排箫", "77 吹瓶口", "78 日本笛",
    "79 口哨", "80 埙", "81 合成器LD1 (适度的)", "82 合成器LD2 (锯齿的)", "83 合成器LD3 (汽笛的)",
    "84 合成器LD4 (莺歌唱的)", "85 合成器LD5 (精灵的)", "86 合成器LD6 (歌唱的)",
    "87 合成器LD7 (五度音)", "88 合成器LD8 (超级贝司)", "89 合成器(PD1)(歌唱新年)",
    "90 合成器(PD2)(温情的)", "91 合成器(PD3)(多音合成)", "92 合成器(PD4)(合唱)",
    "93 合成器(PD5)(温和的)", "94 合成器(PD6)(光泽的)", "95 合成器(PD7)(多彩的)",
    "96 合成器(PD8)(平静的)", "97 合成器FX1 (雨点的)", "98 合成器FX2 (多音素的)",
    "99 合成器FX3 (清澈的)", "100 合成器FX4 (和谐的)", "101 合成器FX5 (明亮的)",
    "102 合成器FX6 (神秘的)", "103 合成器FX7 (回声)", "104 合成器FX8 (星光的)", "105 印度锡塔琴",
    "106 班卓琴", "107 日本三味弦", "108 筝", "109 非洲克林巴琴", "110 苏格兰风笛", "111 小提琴",
    "112 风笛", "113 编钟", "114 铁皮角", "115 钢鼓", "116 木鱼", "117 大鼓", "118 排鼓",
    "119 电子鼓", "120 钹 (轮击)", "121 滑弦声", "122 吹气声", "123 海岸声", "124 鸟叫声",
    "125 电话铃声", "126 直升飞机声", "127 掌声", "128 射击声",
]

# Chord playing patterns: name, then each group as "voicing slot/duration" steps and the
# group's total length in units.
CHORD_PATTERNS = [
    ("继续前一节奏", []),
    ("停止和弦", []),
    ("分解和弦", [
        ("0/48 3/48 2/48 3/48 1/48 3/48 2/48 3/48", 384),
        ("5/192", 192),
    ]),
    ("节奏1", [
        ("0/48 1/48 0/48 1/48 0/48 1/48 0/48 1/48", 384),
        ("0/48 2/48 0/48 2/48 0/48 2/48 0/48 2/48", 384),
        ("0/48 3/48 0/48 3/48 0/48 3/48 0/48 3/48", 384),
        ("6/96 5/96 6/96 5/96", 384),
    ]),
    ("分解和弦2", [
        ("0/48 3/48 2/48 1/48 2/48 3/48 1/48 3/48", 384),
        ("5/192", 192),
    ]),
    ("分解和弦3", [
        ("0/48 3/48 1/48 3/48 0/48 3/48 1/48 3/48", 384),
        ("0/48 0/48 2/48 0/48 0/48 0/48 2/48 0/48", 384),
        ("5/192 4/192", 384),
    ]),
    ("伦巴", [
        ("0/48 1/24 1/24 1/48 1/48 0/48 1/48 0/48 1/48", 384),
        ("0/48 2/24 2/24 2/48 2/48 0/48 2/48 0/48 2/48", 384),
        ("0/48 3/24 3/24 3/48 3/48 0/48 3/48 0/48 3/48", 384),
        ("7/192 7/96 8/96", 384),
    ]),
    ("伦巴1", [
        ("0/48 1/48 1/48 1/48 0/48 1/48 0/48 1/48", 384),
        ("0/48 0/12 2/36 2/48 2/48 0/48 2/48 0/48 2/48", 384),
        ("0/48 0/24 3/24 3/48 3/48 0/48 3/48 0/48 3/48", 384),
        ("7/192 7/96 8/96", 384),
    ]),
    ("结束1", [
        ("4/384", 384),
        ("3/384", 384),
        ("2/384", 384),
        ("1/384", 384),
    ]),
    # A rolled chord: group 0 opens with a step of no length, so its key starts at once.
    ("结束2", [
        ("0/0 6/384", 384),
        ("0/12 5/384", 396),
        ("0/24 4/384", 408),
        ("0/36 3/384", 420),
        ("0/48 2/384", 432),
        ("0/60 1/384", 444),
    ]),
    ("节奏2", [
        ("0/24 1/24 0/24 1/24 0/24 1/24 0/24 1/24 0/24 1/24 0/24 1/48 0/24 1/24 0/24 1/24"
         " 0/24", 432),
        ("0/24 2/24 0/24 2/24 0/24 2/24 0/24 2/24 0/24 2/24 0/24 2/48 0/24 2/24 0/24 2/24"
         " 0/24", 432),
        ("0/24 3/24 0/24 3/24 0/24 3/24 0/24 3/24 0/24 3/24 0/24 3/48 0/24 3/24 0/24 3/24"
         " 0/24", 432),
        ("7/48 8/48 7/48 8/48 7/48 8/48 7/48 8/48", 384),
    ]),
]

# Drum patterns: name, then each group as "percussion key/duration" steps and its total.
DRUM_PATTERNS = [
    ("继续前一节奏", []),
    ("停止", []),
    ("快速1", [("36/48 69/48 38/48 69/48 36/48 69/48 38/48 69/48", 384)]),
    ("快速2", [
        ("36/48 69/48 38/48 69/48 36/48 69/48 38/48 69/48", 384),
        ("0/48 0/48 36/48 0/48 0/48 0/48 36/48 0/48", 384),
    ]),
    ("快速3", [("36/48 38/48 36/48 38/48 36/48 38/48 36/48 38/48", 384)]),
    ("快速4", [
        ("36/24 69/24 69/24 69/24 38/24 69/24 69/24 69/24"
         " 36/24 69/24 69/24 69/24 38/24 69/24 69/24 69/24", 384),
    ]),
    ("快四1", [("36/48 69/48 38/48 36/48 36/48 69/48 38/48 69/48", 384)]),
    ("快四2", [("36/48 69/48 38/48 36/48 36/48 69/48 38/48 36/48", 384)]),
    ("快四3", [("36/48 69/48 38/48 36/48 36/48 36/48 38/48 36/48", 384)]),
    ("快四4", [("36/48 69/48 38/48 69/24 38/24 36/48 69/48 38/48 36/48", 384)]),
    ("快四5", [("36/48 69/48 38/48 36/24 38/24 36/48 69/48 38/48 69/48", 384)]),
    ("快四6", [("36/48 69/48 38/48 36/48 69/48 36/48 38/48 36/48", 384)]),
    ("快四7", [("36/48 69/24 36/24 38/48 36/48 36/48 69/48 38/48 36/48", 384)]),
    ("快四8", [
        ("36/48 69/24 36/24 38/48 36/48 69/48 36/48 69/24 38/24 36/24 38/24", 384),
    ]),
    ("快三1", [("36/96 38/96 38/96", 288)]),
    ("快三2", [("36/96 38/96 69/48 38/48", 288)]),
    ("快三3", [
        ("36/96 38/96 38/96", 288),
        ("0/96 69/96 69/96", 288),
    ]),
    ("中四1", [("36/48 69/48 38/48 36/48 36/48 69/48 38/48 69/48", 384)]),
    ("中四2", [("36/48 69/48 38/48 69/24 38/24 36/48 69/48 38/48 69/48", 384)]),
    ("中四3", [("36/48 69/48 38/48 36/48 36/48 36/48 38/48 36/48", 384)]),
    ("中四4", [("36/48 69/48 38/48 36/24 38/24 36/48 69/48 38/48 36/48", 384)]),
    ("中四5", [("36/48 69/48 38/48 69/24 38/24 36/24 36/48 36/24 38/48 36/48", 384)]),
    ("中四6", [("36/48 69/48 38/24 38/24 69/24 38/24 36/48 69/48 38/48 36/48", 384)]),
    ("中四7", [
        ("36/48 69/48 38/48 36/24 38/24 36/48 69/24 38/24 69/24 38/24 36/48", 384),
    ]),
    ("中四8", [
        ("36/48 69/48 38/24 38/24 36/24 38/24 36/48 69/48 38/48 36/24 38/24", 384),
    ]),
    ("中四9", [("36/48 69/48 38/48 36/48 69/48 36/48 38/48 36/48", 384)]),
    ("中四10", [("36/48 69/48 38/48 69/24 36/24 69/24 38/24 36/48 38/48 36/48", 384)]),
    ("中四11", [
        ("36/48 36/48 38/24 38/24 69/24 38/24 36/24 38/24 69/48 38/48 36/48", 384),
    ]),
    ("中四12", [("36/48 69/48 69/48 36/48 38/48 36/48 38/48 36/48", 384)]),
    ("中四13", [
        ("36/48 36/24 36/24 38/48 36/24 36/24 69/48 36/48 69/24 38/24 36/24 38/24", 384),
    ]),
    ("中四14", [
        ("36/48 69/24 36/24 38/48 36/48 69/24 36/24 36/24 36/24 38/48 36/48", 384),
    ]),
    ("中三1", [("36/48 69/48 38/48 69/48 38/48 69/48 38/48 69/48", 384)]),
    ("中三2", [("36/48 69/48 57/48 69/48 57/48 69/48 57/48 69/48", 384)]),
    ("中三3", [("36/48 69/48 38/24 38/24 69/24 38/24 69/48 38/48 69/48 38/48", 384)]),
    ("探戈1", [("36/96 36/96 36/96 38/48 38/24 38/24", 384)]),
    ("探戈2", [("36/96 36/96 36/96 38/24 38/24 38/24 38/24", 384)]),
    ("探戈3", [("36/72 38/24 36/48 38/24 36/24 36/24 38/48 38/24 36/48 38/48", 384)]),
    ("伦巴", [("36/48 38/24 38/24 38/48 38/48 36/48 38/48 36/48 38/48", 384)]),
]

# The written voicings: chord code, its name, MIDI keys of slots 1..8 (slot 0 holds 1).
# The sharp (code + 16) and flat (code + 8) forms are these moved a semitone up or down.
VOICINGS = [
    (96, "C", [76, 72, 67, 64, 60, 52, 48, 43]),
    (98, "C7", [76, 72, 70, 64, 60, 52, 48, 43]),
    (100, "Cm", [79, 75, 72, 67, 55, 51, 48, 43]),
    (102, "Cm7", [79, 75, 70, 67, 60, 55, 48, 43]),
    (128, "D", [78, 74, 69, 62, 57, 54, 50, 45]),
    (130, "D7", [78, 72, 69, 62, 57, 54, 50, 45]),
    (132, "Dm", [77, 74, 69, 62, 57, 53, 50, 45]),
    (134, "Dm7", [74, 69, 65, 60, 57, 50, 50, 45]),
    (160, "E", [76, 71, 68, 64, 59, 52, 40, 47]),
    (162, "E7", [76, 71, 68, 62, 59, 52, 40, 47]),
    (164, "Em", [76, 71, 67, 64, 59, 52, 40, 47]),
    (166, "Em7", [76, 71, 67, 62, 59, 52, 40, 47]),
    (192, "F", [77, 72, 69, 65, 57, 53, 41, 48]),
    (194, "F7", [77, 72, 69, 63, 57, 53, 41, 48]),
    (196, "Fm", [77, 72, 68, 65, 60, 53, 41, 48]),
    (198, "Fm7", [77, 72, 68, 63, 60, 53, 41, 48]),
    (224, "G", [79, 71, 67, 62, 59, 55, 43, 50]),
    (226, "G7", [77, 71, 67, 62, 59, 55, 43, 50]),
    (228, "Gm", [79, 74, 70, 67, 62, 55, 43, 50]),
    (230, "Gm7", [79, 74, 70, 65, 62, 55, 43, 50]),
    (32, "A", [76, 73, 69, 64, 57, 52, 45, 52]),
    (34, "A7", [76, 73, 67, 64, 57, 52, 45, 52]),
    (36, "Am", [76, 72, 69, 64, 57, 52, 45, 52]),
    (38, "Am7", [76, 72, 67, 64, 57, 52, 45, 52]),
    (64, "B", [78, 75, 71, 66, 59, 54, 47, 54]),
    (66, "B7", [78, 71, 69, 63, 59, 54, 47, 54]),
    (68, "Bm", [78, 74, 71, 66, 59, 50, 47, 54]),
    (70, "Bm7", [78, 74, 69, 66, 59, 54, 47, 54]),
]
VOICING_SLOTS = 21

# Natural roots lie between G3 and F4.
ROOT_KEYS = {1: 57, 2: 59, 3: 60, 4: 62, 5: 64, 6: 65, 7: 55}
TONIC_OFFSETS = {1: 9, 2: 11, 3: 0, 4: 2, 5: 4, 6: 5, 7: 7}


def parse_groups(groups):
    return [[[int(n) for n in step.split("/")] for step in text.split()] for text, _ in groups]


def expected_patterns(patterns, size):
    return [parse_groups(groups) for _, groups in patterns] + [[]] * (size - len(patterns))


def names_list(patterns, size):
    return [name for name, _ in patterns] + [""] * (size - len(patterns))


@functools.cache
def tables():
    return run_json(unittest.TestCase(), "tables")


class Tables(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.t = tables()

    def test_instrument_names(self):
        self.assertEqual(len(INSTRUMENT_NAMES), 128)
        self.assertEqual(self.t["InstrumentNames"], INSTRUMENT_NAMES + [""])

    def test_pattern_names(self):
        self.assertEqual(self.t["ChordPatternNames"], names_list(CHORD_PATTERNS, 101))
        self.assertEqual(self.t["DrumPatternNames"], names_list(DRUM_PATTERNS, 101))

    def test_pattern_steps(self):
        for table, patterns, size in [("ChordPatterns", CHORD_PATTERNS, 31),
                                      ("DrumPatterns", DRUM_PATTERNS, 51)]:
            got = self.t[table]
            self.assertEqual(len(got), size, table)
            for number, expected in enumerate(expected_patterns(patterns, size)):
                with self.subTest(table=table, pattern=number):
                    self.assertEqual(got[number], expected)

    def test_group_lengths(self):
        for table, patterns in [("ChordPatterns", CHORD_PATTERNS), ("DrumPatterns", DRUM_PATTERNS)]:
            for number, (name, groups) in enumerate(patterns):
                got = [sum(step[1] for step in group) for group in self.t[table][number]]
                self.assertEqual(got, [total for _, total in groups], f"{table} {name}")

    def test_voicings(self):
        expected = {}
        for code, _, keys in VOICINGS:
            natural = [1] + keys + [0] * (VOICING_SLOTS - 9)
            expected[code] = natural
            expected[code + 16] = [v + 1 if v > 1 else v for v in natural]
            expected[code + 8] = [v - 1 if v > 1 else v for v in natural]
        self.assertEqual(len(expected), 84)
        got = {int(code): slots for code, slots in self.t["ChordVoicings"].items()}
        self.assertEqual(sorted(got), sorted(expected), "codes that have a voicing")
        for code, slots in expected.items():
            with self.subTest(code=code):
                self.assertEqual(got[code], slots)

    def test_sharp_and_flat_forms_by_example(self):
        voicings = self.t["ChordVoicings"]
        rest = [0] * (VOICING_SLOTS - 9)
        self.assertEqual(voicings["112"], [1, 77, 73, 68, 65, 61, 53, 49, 44] + rest)  # #C
        self.assertEqual(voicings["72"], [1, 77, 74, 70, 65, 58, 53, 46, 53] + rest)  # bB
        for silent in ("120", "97", "0", "13", "1", "256"):
            self.assertNotIn(silent, voicings)

    def test_voicing_names(self):
        chords = self.t["chords"]
        for code, name, _ in VOICINGS:
            self.assertEqual(chords[code]["name"], name)
            self.assertEqual(chords[code + 16]["name"], "#" + name)
            self.assertEqual(chords[code + 8]["name"], "b" + name)

    def test_every_voicing_key_is_a_chord_tone(self):
        chords = self.t["chords"]
        for code, slots in self.t["ChordVoicings"].items():
            yin = chords[int(code)]["yin"]
            tones = {key % 12 for key in yin if key != 1}
            for slot in range(1, 9):
                with self.subTest(code=code, slot=slot):
                    self.assertIn(slots[slot] % 12, tones)


class ChordCodes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.chords = tables()["chords"]

    def test_named_chords(self):
        cases = [
            (96, "C", [60, 64, 67, 1]),
            (36, "Am", [57, 60, 64, 1]),
            (226, "G7", [55, 59, 62, 65]),
            (224, "G", [55, 59, 62, 1]),
            (102, "Cm7", [60, 63, 67, 70]),
            (114, "#C7", [61, 65, 68, 71]),
            (78, "bBm7", [58, 61, 65, 68]),
            (210, "#F7", [66, 70, 73, 76]),  # the highest tone any chord has
            (120, "#bC", [60, 64, 67, 1]),  # both accidentals: the natural root
            (97, "C", [60, 64, 67, 1]),  # bit 0 means nothing
            (255, "#bGm7", [55, 58, 62, 65]),
            (1, ".", [1, 1, 1, 1]),
            (0, "@", [1, 1, 1, 1]),
            (13, "b@m", [1, 1, 1, 1]),
            (31, "#b@m7", [1, 1, 1, 1]),
        ]
        for code, name, yin in cases:
            with self.subTest(code=code):
                self.assertEqual(self.chords[code], {"code": code, "name": name, "yin": yin})

    def test_every_code(self):
        self.assertEqual([c["code"] for c in self.chords], list(range(256)))
        for code in range(256):
            root = code >> 5
            name = ("#" if code & 0x10 else "") + ("b" if code & 0x08 else "") + chr(64 + root)
            name += ("m" if code & 0x04 else "") + ("7" if code & 0x02 else "")
            if root == 0:
                yin = [1, 1, 1, 1]
            else:
                r = ROOT_KEYS[root] + (1 if code & 0x10 else 0) - (1 if code & 0x08 else 0)
                third = r + 3 if code & 0x04 else r + 4
                yin = [r, third, r + 7, r + 10 if code & 0x02 else 1]
            with self.subTest(code=code):
                self.assertEqual(self.chords[code]["name"], "." if code == 1 else name)
                self.assertEqual(self.chords[code]["yin"], yin)
        self.assertEqual(max(max(c["yin"]) for c in self.chords), 76)


class KeyCodes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keys = tables()["keys"]

    def test_named_keys(self):
        cases = [
            (3, "C", 0), (1, "A", 9), (2, "B", 11), (7, "G", 7),
            (0x16, "#F", 6), (0x22, "bB", 10), (0x25, "bE", 3),
            (0x23, "bC", -1), (0x12, "#B", 12),  # the two ends, not folded
            (0x33, "C", 0), (0x36, "F", 5), (0xF7, "G", 7),  # accidental 3 and more: ignored
            (0, "@", 0), (0x10, "#@", 1), (8, "H", 0), (0x2F, "bO", -1),  # letters outside A..G
        ]
        for code, name, offset in cases:
            with self.subTest(code=code):
                self.assertEqual(self.keys[code], {"code": code, "name": name, "offset": offset})

    def test_every_code(self):
        self.assertEqual([k["code"] for k in self.keys], list(range(256)))
        for code in range(256):
            accidental, letter = divmod(code, 16)
            sign = {1: 1, 2: -1}.get(accidental, 0)
            name = {1: "#", 2: "b"}.get(accidental, "") + chr(64 + letter)
            with self.subTest(code=code):
                self.assertEqual(self.keys[code]["name"], name)
                self.assertEqual(self.keys[code]["offset"], TONIC_OFFSETS.get(letter, 0) + sign)


if __name__ == "__main__":
    main()
