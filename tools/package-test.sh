#!/usr/bin/env bash
# Builds the .deb from a release build in build-release/ and checks it as Debian would: lintian
# reports no error and none of the hardening, stripping or manual-page warnings, and the package
# holds the manual pages, the bash completion, copyright and changelog, and not the simulator.
# Takes a full release build, so it is not part of tools/test.sh; CI runs it after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTAVIK_BUILD_TESTS=OFF -DTAVIK_BUILD_BENCHMARKS=OFF
cmake --build build-release -j"$(nproc)" --target package
version=$(sed -n 's/^project(tavik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="build-release/tavik_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package-test: $deb was not built" >&2; exit 1; }

failed=0
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/tavik-configurator ./usr/bin/tavik-loopback \
    ./usr/share/man/man1/tavik-configurator.1.gz ./usr/share/man/man1/tavik-loopback.1.gz \
    ./usr/share/bash-completion/completions/tavik-configurator \
    ./usr/share/doc/tavik/copyright ./usr/share/doc/tavik/changelog.gz \
    ./usr/lib/udev/rules.d/70-tavik-base.rules; do
  if ! grep -q " $path\$" <<<"$contents"; then
    echo "package-test: $path missing from $deb" >&2
    failed=1
  fi
done
if grep -q "/usr/bin/tavik-sim\$" <<<"$contents"; then
  echo "package-test: the simulator is a developer's tool and must not be packaged" >&2
  failed=1
fi
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "package-test: version differs" >&2; failed=1; }

# lintian exits non-zero on errors by itself; the warnings named here fail the test too.
report=$(lintian --info --display-level ">=warning" "$deb" 2>&1) || true
echo "$report"
if grep -E '^E: ' <<<"$report" >/dev/null; then
  echo "package-test: lintian reports errors" >&2
  failed=1
fi
if grep -E '^W: .*(hardening|manpage|manual-page|unstripped|copyright|changelog|maintainer)' \
    <<<"$report" >/dev/null; then
  echo "package-test: lintian warns about hardening, stripping, manual pages or metadata" >&2
  failed=1
fi
[ "$failed" -eq 0 ] && echo "package-test: $deb is clean"
exit "$failed"
