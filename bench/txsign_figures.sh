#!/usr/bin/env bash
# Figures of txJsonSign beside its floor, from bench/txsign_driver.cpp:
#   bash bench/txsign_figures.sh <txsign_driver> [instr|faults|memory|all] [memory inputs]
# instr:  instructions per call under callgrind at 1, 10, 100 and 1000 inputs, one owner repeated
#         (distinct=0) or all owners distinct (distinct=1), and their ratio to the floor;
# faults: minor page faults per call;
# memory: peak memory growth of one call on a ~10 MB text with as many distinct owners as inputs
#         (80000 by default), relative to the sizes of its input and output texts, and what stays
#         resident once both texts are freed.
# The library's debug lines go to /dev/null, as in a process whose output is redirected there.
set -euo pipefail
driver=$(readlink -f "${1:?usage: txsign_figures.sh <txsign_driver> [instr|faults|memory|all]}")
what=${2:-all}
memory_inputs=${3:-80000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fewer iterations where one call is long; callgrind runs some fifty times slower than native.
iterations() { case $1 in 1) echo 20 ;; 10) echo 5 ;; 100) echo 2 ;; *) echo 1 ;; esac; }

instructions() {  # mode inputs distinct -> instructions per call
    local out=$work/cg.$1.$2.$3 it
    it=$(iterations "$2")
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
        --toggle-collect='txbench_measured_*' "$driver" instr "$1" "$2" "$3" "$it" \
        >/dev/null 2>"$out.log"
    awk -v it="$it" '/^(summary|totals):/ { print int($2 / it); exit }' "$out"
}

if [[ $what == instr || $what == all ]]; then
    printf '%-8s %-6s %15s %15s %7s\n' distinct inputs txJsonSign floor ratio
    for distinct in 0 1; do
        for n in 1 10 100 1000; do
            s=$(instructions sign "$n" "$distinct")
            f=$(instructions floor "$n" "$distinct")
            awk -v d="$distinct" -v n="$n" -v s="$s" -v f="$f" \
                'BEGIN { printf "%-8s %-6s %15s %15s %7.3f\n", d, n, s, f, s / f }'
        done
    done
fi
if [[ $what == faults || $what == all ]]; then
    for distinct in 0 1; do
        for n in 1 10 100 1000; do
            "$driver" faults "$n" "$distinct" 20 >/dev/null
        done
    done
fi
if [[ $what == memory || $what == all ]]; then
    TMPDIR=$work "$driver" memory "$memory_inputs" >/dev/null
fi
