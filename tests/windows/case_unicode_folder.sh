# Unpacked into a folder whose path holds spaces and letters beyond ASCII,
# demo-capture.exe runs from there, finds the show's files beside itself
# and writes into such folders, by relative and by full Windows paths.
folder="$case_dir/Vexalune Démo ünd 東京"
mkdir -p "$folder"
unzip -q "$zip_file" -d "$folder"
inner=$(find "$folder" -mindepth 1 -maxdepth 1 -type d | head -n 1)
mkdir -p "$inner/Ausgabe ö"
"$native_capture" --dir "$show" --range 2000:2030 --wav "$case_dir/expected.wav" --frames "$case_dir/expected" \
    >/dev/null || fail "native demo-capture failed"
frames_path=$(windows_path "$inner/Ausgabe ö/Bilder ü")
(cd "$inner/Ausgabe ö" && run_wine ../demo-capture.exe --range 2000:2030 --wav "Klang é.wav" --frames "$frames_path" \
    >/dev/null 2>"$case_dir/err") || fail "demo-capture.exe ended with status $?: $(cat "$case_dir/err")"
cmp -s "$inner/Ausgabe ö/Klang é.wav" "$case_dir/expected.wav" || fail "the WAV in the folder is missing or differs"
for expected in "$case_dir"/expected/frame-*.png; do
    name=$(basename "$expected")
    cmp -s "$expected" "$inner/Ausgabe ö/Bilder ü/$name" || fail "$name is missing or differs"
done
[ -f "$case_dir/expected/frame-002030.png" ] || fail "the native run wrote no frame 2030"
