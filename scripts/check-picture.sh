#!/usr/bin/env bash
# Colours the sample score by layer with the zklamello command given, checks the result against
# the MusicXML schema, renders it with scripts/picture.sh and checks the picture: as many note
# heads as the score has (the 'info' figure), and each colour on as many notes and rests as the
# MusicXML gave it. Verovio draws whole-measure rests in black whatever their colour, so those
# are left out of the rests compared.
set -euo pipefail

if (($# != 1)); then
  echo "usage: scripts/check-picture.sh ZKLAMELLO" >&2
  exit 64
fi
zklamello="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sample="$root/samples/sample.musicxml"
# Beside the shared scores, as the tests find it.
schema="${ZK_CORPUS_DIR:-$root/../shared/corpus}/../schema"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "check-picture: $*" >&2
  failures=$((failures + 1))
}

count_xml() { xmllint --xpath "count($1)" "$scratch/coloured.musicxml"; }
count_svg() { grep -oE "<g [^>]*class=\"$1\" color=\"$2\"" "$scratch/coloured.svg" | wc -l; }

# Once as the score reads, once with its second voice as voice 2 of layer 1 for the lighter shade.
check() {
  local options=("$@") svg="$scratch/coloured.svg" colour colours notes rests drawn heads uncoloured
  "$zklamello" convert --quiet "${options[@]}" --color-layers "$sample" -o "$scratch/coloured.musicxml"
  XML_CATALOG_FILES="$scratch/catalog.xml" xmllint --noout --nonet --schema "$schema/musicxml.xsd" \
    "$scratch/coloured.musicxml" 2>"$scratch/schema.txt" || fail "not valid MusicXML: $(cat "$scratch/schema.txt")"
  bash "$root/scripts/picture.sh" "$scratch/coloured.musicxml" "$scratch/coloured" >/dev/null
  [[ -s "$scratch/coloured.png" ]] || fail "no PNG written"
  heads="$("$zklamello" info --quiet "${options[@]}" "$sample" | sed -nE 's/^note heads: ([0-9]+).*/\1/p')"
  drawn="$(grep -o 'class="notehead"' "$svg" | wc -l)"
  [[ -n "$heads" && "$heads" -gt 0 ]] || fail "info gave no note heads"
  [[ "$drawn" == "$heads" ]] || fail "$drawn note heads drawn, the score has $heads"

  colours="$(grep -oE 'note color="#[0-9A-F]{6}"' "$scratch/coloured.musicxml" | sort -u | sed -E 's/.*"(.*)"/\1/' || true)"
  [[ -n "$colours" ]] || fail "no colours in the MusicXML"
  for colour in $colours; do
    notes="$(count_xml "//note[@color='$colour'][pitch or unpitched]")"
    rests="$(count_xml "//note[@color='$colour'][rest[not(@measure='yes')]][not(@print-object='no')]")"
    [[ "$(count_svg note "$colour")" == "$notes" ]] ||
      fail "$colour: $(count_svg note "$colour") notes drawn, $notes written"
    [[ "$(count_svg rest "$colour")" == "$rests" ]] ||
      fail "$colour: $(count_svg rest "$colour") rests drawn, $rests written"
    echo "check-picture: $colour: $notes notes, $rests rests"
  done
  uncoloured="$(grep -oE '<g [^>]*class="note"[^>]*>' "$svg" | grep -vc 'color=' || true)"
  [[ "$uncoloured" == 0 ]] || fail "$uncoloured notes drawn without a colour"
  echo "check-picture: ${options[*]:-as read}: $drawn of $heads note heads drawn"
}

cat >"$scratch/catalog.xml" <<CATALOG
<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">
<system systemId="http://www.musicxml.org/xsd/xml.xsd" uri="$schema/xml.xsd"/>
<system systemId="http://www.musicxml.org/xsd/xlink.xsd" uri="$schema/xlink.xsd"/>
</catalog>
CATALOG
check
check --voice2-in-layer1
((failures == 0))
