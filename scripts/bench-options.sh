# Sourced by the benchmark scripts: their leading options, and the lines of their table.
#
#   --smoke         one run of every row with small sizes, as the tests run it; no target judged
#   --write-table   also write the table's rows into docs/speed.md (scripts/speed-table.sh)
#
# Leaves the other arguments in "$@" and sets `smoke`, `write_table` and `bench_command`, the
# command line a written table quotes.
smoke=0
write_table=0
while [[ ${1:-} == --smoke || ${1:-} == --write-table ]]; do
    [[ $1 == --smoke ]] && smoke=1 || write_table=1
    shift
done
if ((smoke && write_table)); then
    echo "$(basename "$0"): the smoke mode measures nothing worth a table" >&2
    exit 2
fi
bench_command="scripts/$(basename "$0")${*:+ $*}"

# Prints a line of the table, and keeps it in $work/table for --write-table.
table_line() {
    printf '%s\n' "$*"
    if ((write_table)); then
        printf '%s\n' "$*" >>"$work/table"
    fi
}

# With --write-table, the kept lines go into docs/speed.md under the script's name.
write_speed_table() {
    if ((write_table)); then
        scripts/speed-table.sh "$(basename "$0" .sh)" "$bench_command" "$work/table"
    fi
}
