#!/usr/bin/env bash
# Installs what is missing, builds the page (the web preset) and serves it on
# http://127.0.0.1:8000/ until Ctrl+C. WEB_PORT=N serves on another port.
set -euo pipefail
cd "$(dirname "$0")"
case "${1:-}" in
  -h | --help)
    echo "usage: ./web.sh    builds the programs for the browser and serves the page on"
    echo "                   http://127.0.0.1:8000/ (WEB_PORT=N: another port); Ctrl+C stops it"
    exit 0
    ;;
  "") ;;
  *)
    echo "web.sh: takes no arguments (./web.sh --help)" >&2
    exit 2
    ;;
esac
port="${WEB_PORT:-8000}"
if ! [[ "$port" =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
  echo "web.sh: WEB_PORT must be a port number, not '$port'" >&2
  exit 2
fi
scripts/setup.sh --web
scripts/build.sh web
echo "The page: http://127.0.0.1:$port/  (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/page
