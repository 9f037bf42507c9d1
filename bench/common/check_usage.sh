#!/bin/sh
# check_usage.sh PROGRAM [ARGUMENTS...]: PROGRAM ARGUMENTS --help and -h print the usage and
# exit 0 at once, without running the benchmark; an argument PROGRAM does not know is refused
# with the usage and a non-zero exit. A benchmark that ran instead would outlast the timeout.
program=$1
shift

for help in --help -h; do
    output=$(timeout 20 "$program" "$@" $help 2>&1)
    status=$?
    case $output in
        *usage:*) ;;
        *) echo "$help printed no usage (exit $status):"; echo "$output"; exit 1 ;;
    esac
    [ $status -eq 0 ] || { echo "$help exited with $status"; exit 1; }
done

output=$(timeout 20 "$program" "$@" --no-such-option 2>&1 >/dev/null)
status=$?
[ $status -ne 0 ] && [ $status -ne 124 ] || { echo "--no-such-option was not refused (exit $status)"; exit 1; }
case $output in
    *--no-such-option*usage:*) ;;
    *) echo "--no-such-option was refused without naming it and the usage on stderr:"; echo "$output"; exit 1 ;;
esac
