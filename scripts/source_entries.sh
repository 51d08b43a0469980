#!/usr/bin/env bash
# Prints deb-src entries (deb822) for the archives that carry binary package PACKAGE, derived
# from the machine's own package sources: for each binary index that lists it, the same
# address, suite and component, and the key (Signed-By) of the entry that index comes from. So
# the source entry works on whatever mirror the machine uses and names no host of its own.
# Prints nothing when no configured source carries the package.
# Usage: scripts/source_entries.sh PACKAGE
set -euo pipefail

# The Signed-By of the package source entry apt names FILE:N: stanza N of a deb822 .sources file
# (its value as written, with continuation lines), or the signed-by option of line N of a
# one-line .list file; nothing when the entry has none.
signed_by_of() {
  local file="${1%:*}" n="${1##*:}"
  case "$file" in
    *.sources)
      awk -v want="$n" 'BEGIN { RS = ""; FS = "\n" }
        {
          kept = ""
          for (i = 1; i <= NF; i++) if ($i !~ /^#/) kept = kept $i "\n"
          if (kept == "" || ++count != want) next
          split(kept, lines, "\n")
          on = 0
          for (i = 1; lines[i] != ""; i++) {
            if (lines[i] ~ /^[Ss]igned-[Bb]y:/) { on = 1; print lines[i]; continue }
            if (on && lines[i] ~ /^[ \t]/) { print lines[i]; continue }
            on = 0
          }
        }' "$file"
      ;;
    *)
      sed -n "${n}p" "$file" | sed -n 's/^[^[]*\[[^]]*signed-by=\([^] ]*\).*/Signed-By: \1/p'
      ;;
  esac
}

# deb-src entries for the archives that carry the binary package $1, read from the machine's
# own package sources: the same address, suite, component and key as each binary entry.
source_entries_for() {
  local carriers
  carriers="$(apt-cache madison "$1" | awk -F' [|] ' '{ print $3 }')"
  # shellcheck disable=SC2016 # apt's own $(FIELD) placeholders
  apt-get indextargets --format '$(DESCRIPTION)|$(REPO_URI)|$(RELEASE)|$(COMPONENT)|$(SOURCESENTRY)' \
      'Created-By: Packages' | sort -u |
    while IFS='|' read -r description uri release component entry; do
      grep -qxF -- "$description" <<<"$carriers" || continue
      echo "Types: deb-src"
      echo "URIs: $uri"
      echo "Suites: $release"
      echo "Components: $component"
      signed_by_of "$entry"
      echo
    done
}

source_entries_for "$1"
