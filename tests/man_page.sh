#!/usr/bin/env bash
# man_page.sh PAGE: the man page renders without a single warning and holds
# the sections a reader looks for. Skipped (status 77) where groff is missing.
set -u
page=$1
command -v groff >/dev/null || { echo "groff is missing (apt-get install groff-base)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

groff -man -ww -z "$page" 2>"$work/warnings"
if [ -s "$work/warnings" ]; then
  echo "groff warns about $page:"
  cat "$work/warnings"
  exit 1
fi
groff -man -Tutf8 -P-cbou "$page" >"$work/text" 2>/dev/null
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" NOTES; do
  grep -q "^$section\$" "$work/text" || { echo "$page has no section $section"; exit 1; }
done
grep -q "luit -encoding ISO-8859-1 strdemo" "$work/text" || { echo "$page lacks the luit line"; exit 1; }
