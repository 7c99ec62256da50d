#!/usr/bin/env bash
# Makes a new 4096-bit DSA key pair for signing updates. The private key stays in the given
# folder, which must be outside the repository; copy only DSAPub.pem into resources/.
set -euo pipefail
out="${1:?usage: tools/make_update_key.sh <folder outside the repository>}"
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$out"
case "$(cd "$out" && pwd)/" in "$root"/*) echo "refusing to write a private key inside the repository" >&2; exit 1;; esac
umask 077
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:4096 -pkeyopt dsa_paramgen_q_bits:256 -out "$out/dsa_param.pem"
openssl genpkey -paramfile "$out/dsa_param.pem" -out "$out/dsa_priv.pem"
openssl pkey -in "$out/dsa_priv.pem" -pubout -out "$out/DSAPub.pem"
echo "private key: $out/dsa_priv.pem (keep it offline); public key: $out/DSAPub.pem"
