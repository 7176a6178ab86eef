#!/usr/bin/env bash
# Comprueba que todo el código seguido por git sigue .clang-format; si no, nombra los archivos
# (se arreglan con clang-format -i).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/dependencias.sh

mal=()
while IFS= read -r -d '' f; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || mal+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.h')
if [ ${#mal[@]} -gt 0 ]; then
  echo "Sin el formato de .clang-format (${#mal[@]}):" >&2
  printf '  %s\n' "${mal[@]}" >&2
  exit 1
fi
echo "Formato: todos los archivos siguen .clang-format."
