#!/usr/bin/env bash
# Installs what the project needs to build, test and run, with apt-get.
# Idempotent: packages already present are not touched, and nothing is
# printed when everything is there.
set -euo pipefail

packages=(
  cmake g++ make
  googletest libgtest-dev libbenchmark-dev
  libfst-dev libfst-tools
  graphviz librsvg2-bin
  nlohmann-json3-dev rapidjson-dev libcli11-dev libutf8proc-dev
  parallel
  clang libclang-rt-dev
  valgrind
  # Speech: the recogniser and its English model, a language-model toolkit,
  # and the synthesiser and audio tool that make the test sets.
  pocketsphinx libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  irstlm flite sox
  # Python binding, HTTP service and the playground's browser test.
  python3-dev pybind11-dev python3-pytest libcpp-httplib-dev pkg-config curl
  chromium chromium-driver python3-selenium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
