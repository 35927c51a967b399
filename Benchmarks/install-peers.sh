# Sourced by the peer scripts: installs the missing packages of Benchmarks/peer-packages.txt when run as
# root (others get what is there).
if [ "$(id -u)" = 0 ]; then
  Missing=()
  while read -r Package; do
    dpkg -s "$Package" > /dev/null 2>&1 || Missing+=("$Package")
  done < <(grep -v '^#' Benchmarks/peer-packages.txt | tr -s ' \t' '\n' | grep -v '^$')
  if [ ${#Missing[@]} -gt 0 ]; then
    apt-get install -y --no-install-recommends "${Missing[@]}"
  fi
fi
