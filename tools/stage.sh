#!/usr/bin/env bash
# Sourced by the test command's scripts: `stage <name> <command>...` runs one stage and prints how
# long it took, "stage: <name>: <seconds> s", so that a CI log shows where the time goes. With
# SONVELLA_STAGE_LOG set, the line is also added to that file (test.sh prints them all at the end).
stage() {
    local name="$1" start=$SECONDS status=0
    shift
    "$@" || status=$?
    local line="stage: $name: $((SECONDS - start)) s"
    [ "$status" -eq 0 ] || line="$line (failed, exit $status)"
    echo "$line"
    if [ -n "${SONVELLA_STAGE_LOG:-}" ]; then echo "$line" >> "$SONVELLA_STAGE_LOG"; fi
    return "$status"
}
