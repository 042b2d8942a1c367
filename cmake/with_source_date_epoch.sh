#!/bin/sh
# with_source_date_epoch.sh EPOCH-FILE COMMAND...: runs the linker with SOURCE_DATE_EPOCH set to
# the build's time, which the linker writes as the program's time stamp.
epoch_file=$1
shift
SOURCE_DATE_EPOCH=$(cat "$epoch_file") || exit 1
export SOURCE_DATE_EPOCH
exec "$@"
