#!/bin/sh
# check_usage.sh PROGRAM [ARGUMENTS...] [runs: LINE...] [refused: LINE...]
#
# Checks a benchmark's command line without letting it run: one that ran instead would outlast
# the timeout. Every command line starts with PROGRAM ARGUMENTS (a mode, say). A LINE is one
# argument whose words are separated by spaces: "runs:" lines would run the benchmark, "refused:"
# lines must be refused.
# - --help and -h print the usage on stdout and exit 0, wherever they stand: at the end, at the
#   start, and between ARGUMENTS (when given) and each LINE.
# - An argument PROGRAM does not know, and each refused LINE, exit non-zero with nothing on
#   stdout and, on stderr, the line's last word (what is wrong with it) and then the usage.
set -f # the words of a LINE are split on spaces, never expanded as file names

program=$1
shift
arguments=

while [ $# -gt 0 ] && [ "$1" != runs: ] && [ "$1" != refused: ]; do
    arguments="$arguments $1"
    shift
done

stdout_file=$(mktemp)
trap 'rm -f "$stdout_file"' EXIT
failures=0

fail() {
    echo "$program$arguments $*"
    failures=$((failures + 1))
}

# run WORDS...: runs PROGRAM with exactly these words; sets status, stdout (in the file) and stderr.
run() {
    stderr=$(timeout 20 "$program" "$@" 2>&1 >"$stdout_file")
    status=$?
}

# expect_usage WORDS...: the words with --help or -h among them print the usage and exit 0.
expect_usage() {
    run "$@"

    if [ $status -ne 0 ] || ! grep -q 'usage:' "$stdout_file"; then
        fail "(as: $*): printed no usage, or exited with $status"
        head -5 "$stdout_file"
        echo "$stderr" | head -5
    fi
}

# expect_help_wherever LINE_WORDS...
expect_help_wherever() {
    expect_usage $arguments "$@" --help
    expect_usage -h $arguments "$@"

    if [ -n "$arguments" ]; then
        expect_usage $arguments --help "$@"
    fi
}

# expect_refused LINE_WORDS...
expect_refused() {
    for last; do :; done
    run $arguments "$@"

    if [ $status -eq 0 ] || [ $status -ge 124 ]; then
        fail "$*: was not refused at once (exit $status)"
    elif [ -s "$stdout_file" ]; then
        fail "$*: was refused after printing to stdout:"
        head -5 "$stdout_file"
    else
        case $stderr in
            *"$last"*usage:*) ;;
            *) fail "$*: was refused without naming $last and the usage on stderr:"; echo "$stderr" | head -5 ;;
        esac
    fi
}

expect_help_wherever
expect_refused --no-such-option
section=

for line in "$@"; do
    case $line in
        runs: | refused:) section=$line; continue ;;
    esac

    expect_help_wherever $line

    if [ "$section" = refused: ]; then
        expect_refused $line
    fi
done

[ $failures -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
