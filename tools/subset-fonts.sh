#!/usr/bin/env bash
# Remakes the embedded symbol fonts of the hat indicator from Debian's Noto fonts, keeping
# only the glyphs it shows: the circled numbers 1-4 and the eight arrows. Needs the packages
# fonts-noto-core and python3-fonttools (Debian's python3, which that package serves; not
# needed to build: the subsets are checked in).
set -euo pipefail
cd "$(dirname "$0")/../resources"
noto=/usr/share/fonts/truetype/noto
/usr/bin/python3 -m fontTools.subset "$noto/NotoSansSymbols-Regular.ttf" --unicodes=U+2776-2779 \
  --output-file=NotoSansSymbols.ttf
/usr/bin/python3 -m fontTools.subset "$noto/NotoSansSymbols-Bold.ttf" --unicodes=U+2776-2779 \
  --output-file=NotoSansSymbols-Bold.ttf
/usr/bin/python3 -m fontTools.subset "$noto/NotoSansSymbols2-Regular.ttf" --unicodes=U+1F878-1F87F \
  --output-file=NotoSansSymbols2.ttf
# One licence file per family; it covers the regular and the bold face.
cp /usr/share/doc/fonts-noto-core/copyright NotoSansSymbols.LICENSE
cp /usr/share/doc/fonts-noto-core/copyright NotoSansSymbols2.LICENSE
