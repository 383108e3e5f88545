# The zip: at most 3 MB, one folder holding the two programs, the show's
# fourteen files, README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt, the
# text files with Windows line ends.
size=$(stat -c %s "$zip_file")
[ "$size" -le 3145728 ] || fail "the zip is $size bytes, more than 3 MB"
expected="LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt backvx2.pcx bplasma.dat demo-capture.exe demo.exe \
fullscrn.pcx mylso.pcx pal2.pcx pendlog.pcx plasma.dat presid.pcx quob.pcx rotozoom.pcx symbol.pcx vexabig.pcx \
vexalun4.xm vexapal.pcx"
found=$(cd "$package" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$found" = "$expected" ] || fail "the package holds: $found"
for name in vexalun4.xm rotozoom.pcx plasma.dat; do
    cmp -s "$package/$name" "$show/$name" || fail "$name differs from the native build's"
done
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    lines=$(wc -l <"$package/$text")
    crlf=$(grep -c "$(printf '\r')\$" "$package/$text")
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
grep -q "libxmp" "$package/THIRD-PARTY-NOTICES.txt" || fail "the notices do not name libxmp"
grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$package/THIRD-PARTY-NOTICES.txt" || fail "the notices lack the LGPL text"
