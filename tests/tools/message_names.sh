# The names of the message codes (cmake/message_names.awk): every code of this checkout's strings
# fragments has a name and every name a code with a text; the build's header is what the tables
# give; and small tables of its own that must pass and must fail, each with the exact complaint.
set -euo pipefail
: "${QUIL_SOURCE:?}" "${QUIL_OUT:?}"
generator="$QUIL_SOURCE/cmake/message_names.awk"
scratch=$(mktemp -d /tmp/quil-message-names.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# names MODE DIR: the generator over DIR's fragments and tables, in the build's order.
names() {
  local mode=$1 dir=$2
  awk -v mode="$mode" -v root="$dir/" -f "$generator" \
    $(find "$dir" -maxdepth 1 -name '*.strings' | LC_ALL=C sort) \
    $(find "$dir" -maxdepth 1 -name '*.names' | LC_ALL=C sort)
}

# This checkout: nothing without a name, nothing named that has no text, and the build's header.
strings="$QUIL_SOURCE/content/strings"
names check "$strings" > "$scratch/check.txt" 2>&1 || fail "the strings files and their names differ: $(cat "$scratch/check.txt")"
names header "$strings" > "$scratch/header.h" || fail "the generator refuses the names of this checkout"
for build in build-win host; do
  cmp -s "$scratch/header.h" "$QUIL_OUT/$build/generated/include/support/message_codes.h" ||
    fail "the $build build's support/message_codes.h is not what the tables give"
done
grep -qxF 'inline constexpr char16_t installDirIs[] = u"{%]flB";' "$scratch/header.h" ||
  fail "the header does not define installDirIs as {%]flB"
grep -qxF '// "The installation directory is "' "$scratch/header.h" ||
  fail "the header does not give installDirIs its text"

# expect NAME MODE STATUS STRINGS NAMES COMPLAINT: the generator in MODE over one fragment and one
# table ends with STATUS and says COMPLAINT (exactly) on standard error.
expect() {
  local name=$1 mode=$2 want=$3 dir="$scratch/${1// /-}" status=0 said
  mkdir -p "$dir"
  printf '%s\n' "$4" > "$dir/area.strings"
  printf '%s\n' "$5" > "$dir/area.names"
  said=$(names "$mode" "$dir" 2>&1 >/dev/null) || status=$?
  [ "$status" = "$want" ] || fail "$name: exit $status, want $want ($said)"
  [ "$said" = "$6" ] || fail "$name: said \"$said\", want \"$6\""
}
fragment='// An area.
"{%]aB1" = "The first text";
"{%]aB2" = "The second text: ";
A line that is neither.'
expect "sound" header 0 "$fragment" '// Names.
{%]aB1 firstText
{%]aB2 secondText' ""
expect "sound, checked" check 0 "$fragment" '{%]aB1 firstText
{%]aB2 secondText' ""
expect "a name used twice" header 1 "$fragment" '{%]aB1 firstText
{%]aB2 firstText' "area.names:2: the name firstText is given to {%]aB1 already"
expect "a code named twice" header 1 "$fragment" '{%]aB1 firstText
{%]aB1 secondText' "area.names:2: the code {%]aB1 is named firstText already"
expect "a name that is no word" header 1 "$fragment" '{%]aB1 First-Text' \
  'area.names:1: the name "First-Text" is no lower camel case word'
expect "a line that is no code and name" header 1 "$fragment" '{%]aB1 firstText extra' \
  "area.names:1: not a code and its name: {%]aB1 firstText extra"
expect "a code that is no code" header 1 "$fragment" '{%]aB12 firstText' \
  "area.names:1: not a code and its name: {%]aB12 firstText"
expect "a code without a name" check 1 "$fragment" '{%]aB1 firstText' \
  "the code {%]aB2 of area.strings has no name"
expect "a name without a text" check 1 "$fragment" '{%]aB1 firstText
{%]aB2 secondText
{%]aB3 thirdText' "the name thirdText names {%]aB3, which has no text"

# The literal codes of C++ files (tools/name-message-codes.py --check): this checkout has none where
# a name belongs; a small file of each kind passes or fails, naming the place it left.
tool="$QUIL_SOURCE/tools/name-message-codes.py"
said=$(python3 "$tool" --check 2>&1) || fail "the tree holds literal message codes: $said"
# literal NAME STATUS TEXT [SAYS]: --check over a file holding TEXT ends with STATUS and, when
# SAYS is given, prints exactly SAYS (the file's name written as FILE).
literal() {
  local name=$1 want=$2 file="$scratch/${1// /-}.cpp" status=0
  printf '%s\n' "$3" > "$file"
  said=$(python3 "$tool" --check "$file" 2>&1) || status=$?
  [ "$status" = "$want" ] || fail "$name: exit $status, want $want ($said)"
  [ $# -lt 4 ] || [ "${said//$(realpath --relative-to="$QUIL_SOURCE" "$file")/FILE}" = "$4" ] ||
    fail "$name: said \"$said\", want \"$4\""
}
literal "a name" 0 'void f() { log(msg::installDirIs + folder); }'
literal "a code in a comment or a character" 0 '// logs u"{%]flB"
char c = u'"'"'{'"'"';'
literal "a literal code" 1 'void f() { log(u"{%]flB" + folder); }'
literal "a code among other text" 1 'auto want = u"{%]flBC:\\a";' 'FILE:1: u"{%]flBC:\\a": among other text'
literal "a code without a name" 1 'auto want = u"{%]zzz";' 'FILE:1: u"{%]zzz": has no name'
literal "raw codes said so" 0 '// A log'"'"'s bytes: raw message codes.
auto want = u"{%]flBC:\\a";
auto none = u"{%]zzz";'
literal "raw codes still named where a name belongs" 1 '// raw message codes
auto alone = u"{%]flB";'

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "message names: as expected"
