#!/bin/sh
# HANDBUCH: zeigt das Handbuch VERWALTU.TXT seitenweise an (Aufruf: sh HANDBUCH.BAT).
cd "$(dirname "$0")" || exit 1
iconv -f CP437 -t UTF-8 VERWALTU.TXT | tr -d '\r' | ${PAGER:-more}
