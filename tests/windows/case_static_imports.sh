# Both programs import only DLLs that every Windows has: SDL2, libxmp,
# libpng, zlib and the compiler's runtime are linked in.
system_dlls=" advapi32.dll avrt.dll bcrypt.dll cfgmgr32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll \
ole32.dll oleaut32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll version.dll winmm.dll ws2_32.dll "
for program in demo.exe demo-capture.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "$package/$program" | sed -n 's/^[[:space:]]*DLL Name: //p' |
        tr 'A-Z' 'a-z' | tr -d '\r')
    [ -n "$imports" ] || fail "$program: objdump shows no imports"
    for dll in $imports; do
        case "$system_dlls" in
            *" $dll "*) ;;
            *) fail "$program imports $dll, which is not Windows' own" ;;
        esac
    done
done
