#!/usr/bin/env python3
"""Generates the pinyin-initial tables of the search keys (resources/pinyin/*.txt).

Level 1 of GB2312 (first bytes B0-D7) is ordered by pinyin, so the program finds its
initials by code ranges. Level 2 (D8-F7) is ordered by radical and needs a table, and so
do the GBK characters outside GB2312. Both come from the Unihan database, field kMandarin
(first reading), as Debian's `unicode-data` package installs it:

    tools/gen_pinyin_table.py [--unihan /usr/share/unicode/Unihan_Readings.txt.bz2]
                              [--out resources/pinyin]

The output is committed; the build never needs Unihan. Run again only to move to another
Unihan version, and review the diff.
"""

import argparse
import bz2
import pathlib
import sys
import unicodedata

DEFAULT_UNIHAN = '/usr/share/unicode/Unihan_Readings.txt.bz2'
LEVEL2_FILE = 'gb2312-level2.txt'
EXTENSION_FILE = 'gbk-extension.txt'

# The three radical forms of level 2 have no reading of their own: the key gets a blank.
# Written "_" in the table file so that the blank stays visible.
RADICAL_BLANKS = {0xE2BB: '饣', 0xECEA: '礻', 0xF2AE: '虍'}
BLANK_MARK = '_'
NO_READING_MARK = '-'

# Place names read a character differently from its first (everyday) reading; the key of
# a city must follow the place name, since the user types what the place is called.
# Entries marked "pinned" already agree with Unihan 15.0 and are kept so that a later
# Unihan listing the other reading first cannot change these keys unnoticed.
PLACE_NAME_READINGS = {
    '莞': ('G', '东莞 Dōngguǎn; wǎn elsewhere (pinned)'),
    '歙': ('S', '歙县 Shèxiàn; xī elsewhere (pinned)'),
    '坻': ('D', '宝坻 Bǎodǐ (Tianjin); Unihan gives chí'),
    '枞': ('Z', '枞阳 Zōngyáng (Anhui); Unihan gives cōng'),
    '犍': ('Q', '犍为 Qiánwéi (Sichuan); Unihan gives jiān'),
    '筠': ('J', '筠连 Jūnlián (Sichuan); Unihan gives yún'),
    '陂': ('P', '黄陂 Huángpí (Wuhan); Unihan gives bēi first'),
    '宕': ('T', '宕昌 Tànchāng (Gansu); Unihan gives dàng'),
    '峒': ('T', '崆峒 Kōngtóng (Pingliang); Unihan gives dòng'),
}


def read_first_readings(path):
    """Code point -> first kMandarin reading."""
    readings = {}
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            code, field, value = line.rstrip('\n').split('\t', 2)
            if field == 'kMandarin':
                readings[int(code[2:], 16)] = value.split()[0]
    return readings


def initial(reading):
    """Upper-case Latin initial of a pinyin syllable (tone marks removed: ǎ -> A)."""
    letter = unicodedata.normalize('NFD', reading)[0].upper()
    if not ('A' <= letter <= 'Z'):
        raise ValueError(f'reading {reading!r} does not start with a Latin letter')
    return letter


def level2_rows(readings):
    rows = []
    for h in range(0xD8, 0xF8):
        letters = []
        for l in range(0xA1, 0xFF):
            code = h * 256 + l
            ch = bytes([h, l]).decode('gb2312')
            if code in RADICAL_BLANKS:
                if ch != RADICAL_BLANKS[code]:
                    raise ValueError(f'{code:04X} decodes to {ch}, expected {RADICAL_BLANKS[code]}')
                letters.append(BLANK_MARK)
            elif ch in PLACE_NAME_READINGS:
                letters.append(PLACE_NAME_READINGS[ch][0])
            elif ord(ch) in readings:
                letters.append(initial(readings[ord(ch)]))
            else:
                raise ValueError(f'level-2 character {ch} ({code:04X}) has no kMandarin reading')
        rows.append((h, ''.join(letters)))
    return rows


def extension_trails(lead):
    """Second bytes of the GBK codes outside GB2312 for a first byte."""
    last = 0xFE if lead < 0xA1 else 0xA0
    return [t for t in range(0x40, last + 1) if t != 0x7F]


def extension_rows(readings):
    rows = []
    for lead in range(0x81, 0xFF):
        letters = []
        for trail in extension_trails(lead):
            try:
                ch = bytes([lead, trail]).decode('gbk')
            except UnicodeDecodeError:
                ch = None  # user-defined area: no character
            reading = readings.get(ord(ch)) if ch and len(ch) == 1 else None
            letters.append(initial(reading) if reading else NO_READING_MARK)
        text = ''.join(letters)
        if text.strip(NO_READING_MARK):
            rows.append((lead, text))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--unihan', default=DEFAULT_UNIHAN)
    parser.add_argument('--out', default=str(pathlib.Path(__file__).resolve().parent.parent
                                             / 'resources' / 'pinyin'))
    args = parser.parse_args()
    readings = read_first_readings(args.unihan)
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)

    level2 = level2_rows(readings)
    if not level2[0][1].startswith('CJWGNSPGCG'):
        sys.exit(f'row D8 begins {level2[0][1][:10]}, expected CJWGNSPGCG')
    with open(out / LEVEL2_FILE, 'w', encoding='utf-8', newline='\n') as f:
        f.write('# Pinyin initials of the GB2312 level-2 characters (first bytes D8-F7).\n'
                '# One line per first byte: the byte in hex, a space, then 94 letters for the\n'
                '# second bytes A1..FE. "_" is a blank key entry: the radical forms\n'
                '# 饣 E2BB, 礻 ECEA and 虍 F2AE have no reading of their own.\n'
                '# Source: Unihan kMandarin, first reading, with place-name readings where a\n'
                '# city is called otherwise (tools/gen_pinyin_table.py). Generated; do not edit.\n')
        for h, letters in level2:
            f.write(f'{h:02X} {letters}\n')

    extension = extension_rows(readings)
    with open(out / EXTENSION_FILE, 'w', encoding='utf-8', newline='\n') as f:
        f.write('# Pinyin initials of the GBK characters outside GB2312.\n'
                '# One line per first byte: the byte in hex, a space, then one letter per\n'
                '# second byte 40..7E, 80..FE (190 letters, first bytes 81..A0) or\n'
                '# 40..7E, 80..A0 (96 letters, first bytes A1..FE). "-": no character or no\n'
                '# reading; adds nothing to a key. First bytes without any letter are left out.\n'
                '# Source: Unihan kMandarin, first reading (tools/gen_pinyin_table.py).\n'
                '# Generated; do not edit.\n')
        for lead, letters in extension:
            f.write(f'{lead:02X} {letters}\n')

    for ch, (letter, why) in PLACE_NAME_READINGS.items():
        h = ch.encode('gb2312')[0]
        if not 0xD8 <= h <= 0xF7:
            sys.exit(f'{ch} is not a level-2 character: its override would do nothing')
        unihan = initial(readings[ord(ch)])
        state = 'pinned' if unihan == letter else f'{unihan} -> {letter}'
        print(f'{ch} {state}: {why}')
    print(f'{out / LEVEL2_FILE}: {len(level2)} rows; {out / EXTENSION_FILE}: {len(extension)} rows')


if __name__ == '__main__':
    main()
