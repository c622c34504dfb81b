# The texts the tests expect, from the one table of them in the source
# tree, tests/cases/messages.txt (sourced from the top of the tree).
messages=$PWD/tests/cases/messages.txt

# The message named $1 as the Unix program writes it (LF line ends); its
# last line end goes where $(...) takes it.
message() {
    printf '%b' "$(sed -n "/^case $1\$/,/^\$/s/^text //p" "$messages" | tr -d '\n' |
                   sed 's/\\r\\n/\\n/g')"
}

# The message named $1 with $2 in place of its %s.
filled() {
    text=$(message "$1")
    printf '%s%s%s' "${text%%%s*}" "$2" "${text#*%s}"
}
