# Sourced by the scripts that build Korvelin: the Debian packages each kind of
# build needs, and install_packages, which installs those not installed yet.
#   . tools/packages.sh; install_packages "${run_packages[@]}"

# Building and running: the compiler, CMake, Qt, and what the program loads at
# run time (the platform plugins, Qt's Russian translation, the fonts); file is
# what CPack looks at the binaries with when it builds the package.
run_packages=(
  build-essential cmake ninja-build pkg-config file
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n
  fonts-dejavu-core fonts-liberation2
)
# The tests beside those: the desktop entry, metainfo and package checks, and
# the benchmarks' smoke runs.
test_packages=(
  desktop-file-utils appstream lintian python3
  libbenchmark-dev
)
# The static checks: clang-tidy and the clang build.
lint_packages=(
  clang-14 clang-tidy-14
)
# The fuzz targets: clang with libFuzzer and its sanitizer runtimes, and the
# symbolizer for readable reports.
fuzz_packages=(
  clang-14 libclang-rt-14-dev llvm-14
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  # Other builds on the machine may hold the package lock for a while.
  local apt=(apt-get -o DPkg::Lock::Timeout=600)
  as_root "${apt[@]}" update
  as_root env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends \
    "${missing[@]}"
}
